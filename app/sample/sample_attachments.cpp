#include "app/sample/sample_attachments.h"

#include "app/sample/sample_text.h"

namespace kordal::sample {

const std::vector<TSampleAttachment>& SampleAttachments() {
  // The record "Dávkový soubor pro zálohování..." names this file; the driver another
  // record names is left out on purpose (a file missing from the CD).
  static const std::vector<TSampleAttachment> attachments = {
      {"\\dezuri\\prilohy\\zaloha.txt",
       WindowsText("@ECHO OFF\n"
                   "REM Záloha složky Dokumenty na disk ZIP (jednotka D:).\n"
                   "REM Písmeno jednotky upravte podle svého počítače.\n"
                   "ECHO Zálohuji dokumenty...\n"
                   "XCOPY \"C:\\Moje dokumenty\\*.*\" D:\\ZALOHA\\ /S /E /D /Y\n"
                   "IF ERRORLEVEL 1 GOTO CHYBA\n"
                   "ECHO Záloha je hotová.\n"
                   "GOTO KONEC\n"
                   ":CHYBA\n"
                   "ECHO Zálohu se nepodařilo dokončit. Je v jednotce vložený disk?\n"
                   ":KONEC\n"
                   "PAUSE\n")},
  };
  return attachments;
}

}  // namespace kordal::sample
