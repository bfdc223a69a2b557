// The readers' questions and the editors' answers of the sample databases, written for
// this program. Section 1 is the year 2001 (twelve issues), section 2 the first three
// issues of 2002, section 3 the tips of 2002 (six issues).
//
// Some entries serve the browser's cases on purpose: titles wider than the title label,
// ASCII double and single quotes, Czech capitals, a question and answers with more lines
// than their memo boxes, a record whose file is written beside the tables and one whose
// file is missing.
#include "app/sample/sample_entries.h"

namespace kordal::sample {
namespace {

// Each entry starts with its section and issue number, and the table is sorted by these two; the
// number after them follows no order. Title, question, answer and file path come next.
// Neighbouring literals are joined without anything between them, so a line break in the source is
// not one in the text: a paragraph needs a space at the end of each piece, and only \n starts a
// new line, \n\n leaving a blank one. The path is empty for most entries. Where a file is to be
// written, the path must equal the FilePath of its attachment, as "\dezuri\prilohy\zaloha.txt"
// does.
constexpr TSampleEntry kEntries[] = {
    // ---- Section 1: Poradna 2001 --------------------------------------------------
    {1, 1, 1, "Počítač po zapnutí třikrát pípne a nic dalšího se neděje",
     "Dobrý den, můj počítač (procesor Pentium II, 64 MB paměti) po zapnutí třikrát krátce "
     "pípne, monitor zůstane černý a dál se nic neděje. Včera ještě fungoval bez potíží, jen "
     "jsem ho přenášel do vedlejšího pokoje. Co se mohlo pokazit?",
     "Tři krátká pípnutí hlásí u většiny desek s BIOSem firmy Award nebo AMI chybu operační "
     "paměti. Při přenášení se nejspíš uvolnil některý paměťový modul.\n\n"
     "Vypněte počítač, odpojte napájecí kabel a otevřete skříň. Moduly vyjměte a znovu "
     "pevně zasuňte do patic, až zaklapnou západky. Pomoci může i opatrné očištění "
     "kontaktů gumou. Pokud máte modulů více, zkuste počítač spustit s každým zvlášť; tak "
     "zjistíte, který z nich je vadný.\n\n"
     "Přesný význam zvukových signálů najdete v příručce k základní desce.",
     ""},
    {1, 1, 5, "Jak zrychlit start Windows 98?",
     "Windows 98 se mi spouštějí skoro dvě minuty. Přikládám obsah souboru AUTOEXEC.BAT, "
     "jestli v něm není něco zbytečného:\n"
     "@ECHO OFF\n"
     "SET BLASTER=A220 I5 D1 H5 P330 T6\n"
     "SET SOUND=C:\\SB16\n"
     "C:\\SB16\\DIAGNOSE /S\n"
     "C:\\SB16\\MIXERSET /P /Q\n"
     "LH C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001 /L:E\n"
     "LH C:\\MOUSE\\MOUSE.COM\n"
     "LH C:\\WINDOWS\\COMMAND\\DOSKEY.COM\n"
     "C:\\WINDOWS\\SMARTDRV.EXE 2048 512\n"
     "SET TEMP=C:\\TEMP\n"
     "SET TMP=C:\\TEMP\n"
     "PATH C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\NC\n"
     "C:\\NAV\\NAVDX.EXE /STARTUP\n"
     "C:\\PROGRA~1\\ANTIVIR\\SCAN.EXE C: /QUICK\n"
     "Děkuji za radu.",
     "Většina řádků vašeho AUTOEXEC.BAT je pozůstatkem z dob systému MS-DOS a pod Windows 98 "
     "nemá smysl. Ovladače zvukové karty, myši i mechaniky CD-ROM si Windows zavádějí samy.\n\n"
     "Doporučujeme ponechat jen řádky:\n"
     "@ECHO OFF\n"
     "SET TEMP=C:\\TEMP\n"
     "SET TMP=C:\\TEMP\n\n"
     "Ostatní řádky zakažte tak, že před ně napíšete REM. Zvlášť zdržuje kontrola disku "
     "programem SCAN.EXE při každém startu; antivirový program stačí mít spuštěný jako "
     "rezidentní štít ve Windows.\n\n"
     "Dále spusťte program Nástroj pro konfiguraci systému (Start, Spustit, msconfig) a na "
     "kartě Po spuštění vypněte programy, které nepotřebujete mít spuštěné hned po startu. "
     "Pomůže i pravidelná defragmentace disku.",
     ""},
    {1, 2, 2, "Word hlásí \"Dokument je uzamčen pro úpravy\"",
     "Když otevírám dokument ze sdílené složky v kanceláři, Word napíše \"Dokument je "
     "uzamčen pro úpravy\" a nabídne jen otevření pro čtení. Nikdo jiný ho přitom otevřený "
     "nemá. Jak zámek odstranit?",
     "Word si při otevření dokumentu vytváří ve stejné složce skrytý vlastnický soubor, "
     "jehož jméno začíná znaky ~$. Když se Word nebo počítač zhroutí, soubor zůstane na "
     "disku a Word pak považuje dokument za otevřený někým jiným.\n\n"
     "Zavřete Word na všech počítačích, v Průzkumníkovi zapněte zobrazování skrytých "
     "souborů a soubor ~$ s podobným jménem jako váš dokument smažte. Poté půjde dokument "
     "otevřít znovu pro úpravy.",
     ""},
    {1, 2, 7, "Připojení k internetu přes modem se po několika minutách samo rozpadne a musím vytáčet znovu",
     "Připojuji se k internetu modemem 56k přes běžnou telefonní linku. Po pěti až deseti "
     "minutách se spojení samo přeruší, nejčastěji při stahování větších souborů. "
     "Poskytovatel tvrdí, že chyba je u mě. Co mohu zkusit?",
     "Nejčastější příčinou je rušení na lince. Vyzkoušejte nejprve jiný telefonní kabel a "
     "odpojte z linky ostatní přístroje (fax, záznamník, druhý telefon).\n\n"
     "Pokud máte službu upozornění na další volání, každé příchozí volání spojení přeruší. "
     "Službu lze vypnout předvolbou, kterou vám sdělí operátor.\n\n"
     "Pomoci může také omezení rychlosti modemu. Ve vlastnostech modemu zadejte na kartě "
     "Připojení, Upřesnit do pole Další nastavení příkaz, který rychlost omezí (u mnoha "
     "modemů je to +MS=V34). Přenos bude o něco pomalejší, ale stabilnější.",
     ""},
    {1, 3, 3, "Jak v Delphi uložit nastavení programu do souboru INI?",
     "Píšu v Delphi malý program na evidenci knihovny a chtěl bych, aby si pamatoval "
     "velikost a polohu okna a naposledy otevřený soubor. Jak na to?",
     "Nejjednodušší je třída TIniFile z jednotky IniFiles. Při zavírání formuláře nastavení "
     "zapíšete a při jeho vytvoření je opět načtete:\n\n"
     "uses IniFiles;\n\n"
     "procedure TForm1.FormClose(Sender: TObject; var Action: TCloseAction);\n"
     "var Ini: TIniFile;\n"
     "begin\n"
     "  Ini := TIniFile.Create(ChangeFileExt(Application.ExeName, '.ini'));\n"
     "  try\n"
     "    Ini.WriteInteger('Okno', 'Left', Left);\n"
     "    Ini.WriteInteger('Okno', 'Top', Top);\n"
     "    Ini.WriteInteger('Okno', 'Width', Width);\n"
     "    Ini.WriteString('Soubory', 'Posledni', PosledniSoubor);\n"
     "  finally\n"
     "    Ini.Free;\n"
     "  end;\n"
     "end;\n\n"
     "Při načítání použijte metody ReadInteger a ReadString; jejich třetí parametr je "
     "hodnota, která se vrátí, když klíč v souboru ještě není. Soubor INI je obyčejný text, "
     "takže ho uživatel může v případě potřeby upravit i v Poznámkovém bloku.",
     ""},
    {1, 3, 8, "Vyplatí se kupovat prodlouženou záruku na notebook?",
     "Prodejce mi k novému notebooku nabízí prodlouženou záruku na tři roky za necelých "
     "pět tisíc korun. Vyplatí se to?",
     "Záleží na tom, jak notebook používáte. Kdo ho denně nosí v tašce, riskuje poškození "
     "displeje, pantů nebo pevného disku, a oprava mimo záruku bývá dražší než celá "
     "prodloužená záruka. Pro počítač, který zůstává na stole, se příplatek vyplácí méně.\n\n"
     "Před podpisem si přečtěte podmínky: zda záruka kryje i náhodné poškození, zda se "
     "opravuje u vás doma, nebo se notebook posílá do servisu, a jak dlouho oprava trvá.",
     ""},
    {1, 4, 4, "Proč časopis píše tak málo o Linuxu?",
     "Čtu váš časopis od prvního čísla a vadí mi, že o Linuxu píšete jen výjimečně. Přitom "
     "ho používá stále více lidí a je zdarma. Nebylo by dobré mu věnovat pravidelnou "
     "rubriku?",
     "Děkujeme za podnět. Většina čtenářů, kteří nám píší, pracuje s Windows, a obsah "
     "časopisu se snažíme řídit jejich dotazy. Zájem o Linux ale opravdu roste, a proto od "
     "příštího čísla zařazujeme seriál o jeho instalaci a každodenním používání.\n\n"
     "Uvítáme i vaše zkušenosti: pokud máte tip, který by se ostatním hodil, pošlete nám ho.",
     ""},
    {1, 4, 6, "Které doplňky pro webový prohlížeč stojí za instalaci?",
     "Některé stránky se mi nezobrazují celé a prohlížeč chce stahovat jakési moduly. "
     "Které doplňky opravdu potřebuji?",
     "Pro běžné prohlížení stačí tři: přehrávač animací Flash, prohlížeč dokumentů PDF "
     "a přehrávač zvuku a videa. Všechny jsou zdarma a najdete je i na našem CD v adresáři "
     "doplňky.\n\n"
     "Doplňky instalujte jen z ověřených zdrojů. Pokud vám neznámá stránka nabízí stažení "
     "modulu, o kterém jste nikdy neslyšeli, nabídku raději odmítněte.",
     ""},
    {1, 5, 5, "Proč se mi věta „Příliš žluťoučký kůň úpěl ďábelské ódy“ zobrazuje se špatnými znaky?",
     "Kamarád mi poslal textový soubor s větou „Příliš žluťoučký kůň úpěl ďábelské ódy“. "
     "U mě se místo některých písmen s háčky zobrazují podivné znaky, například "
     "„Přílią ľlu»oučký“. Čím to je?",
     "Text byl uložen v jiném kódování češtiny, než ve kterém ho čtete. Windows používají "
     "kódovou stránku 1250, starší programy pro DOS kódování Latin 2 (stránka 852) a "
     "některé systémy normu ISO 8859-2. Stejné písmeno má v každém kódování jiný kód.\n\n"
     "Znaky ą místo š, ľ místo ž a » místo ť jsou typické pro text v kódování ISO 8859-2 "
     "zobrazený ve stránce 1250: obě kódování se liší jen v několika písmenech. Otevřete "
     "soubor v programu, který umí kódování převést (například Word nabídne při otevírání "
     "volbu kódování), a uložte ho ve stránce 1250.",
     ""},
    {1, 5, 1,
     "Po instalaci nové grafické karty a ovladačů se při startu Windows 98 objeví jen černá "
     "obrazovka s kurzorem",
     "Koupil jsem novou grafickou kartu AGP, nainstaloval ovladače z přiloženého CD a po "
     "restartu se objeví jen černá obrazovka s blikajícím kurzorem vlevo nahoře. Do "
     "nouzového režimu se dostanu. Co dál?",
     "V nouzovém režimu otevřete Ovládací panely, Systém, Správce zařízení a v části "
     "Grafické adaptéry odeberte všechny položky, také tu starou. Po restartu vás Windows "
     "vyzvou k instalaci ovladače znovu.\n\n"
     "Nepoužívejte ovladače z CD, bývají starší; stáhněte si nejnovější verzi z webu "
     "výrobce čipu. U desek s čipovými sadami VIA je nutné nejprve nainstalovat ovladač "
     "sběrnice AGP (balík 4in1) a teprve potom ovladač grafické karty.",
     ""},
    {1, 6, 2, "Dávkový soubor pro zálohování dokumentů na disketu nebo disk ZIP",
     "Chtěl bych si jednoduše zálohovat složku Dokumenty na disk ZIP, nejlépe jedním "
     "poklepáním. Nemusí to být žádný složitý program.",
     "Poslouží obyčejný dávkový soubor s příkazem XCOPY. Jeho úplné znění najdete na CD; "
     "klepnutím na ikonu souboru vedle titulku ho otevřete.\n\n"
     "Soubor zkopírujte na plochu a upravte v něm písmeno jednotky ZIP (u vás nejspíš D:). "
     "Parametr /D zajistí, že se kopírují jen soubory novější než záloha, takže další "
     "zálohy trvají jen chvilku.",
     "\\dezuri\\prilohy\\zaloha.txt"},
    {1, 6, 7, "Jak nastavit Outlook Express, aby neodesílal zprávy ve formátu HTML?",
     "Přátelé si stěžují, že jim od mě chodí zprávy s přílohou, kterou nemohou otevřít, a "
     "text je plný znaků =3D a =E8. Co dělám špatně?",
     "Outlook Express odesílá zprávy ve výchozím nastavení ve formátu HTML a starší poštovní "
     "programy si s ním neporadí. V nabídce Nástroje, Možnosti, Odeslat zvolte Formát "
     "odesílání pošty: Prostý text a v nastavení prostého textu zvolte kódování MIME s "
     "volbou Žádné (8 bitů).\n\n"
     "Zároveň zkontrolujte, že zprávy odesíláte v kódování středoevropském (Windows), "
     "jinak se háčky a čárky u adresáta změní na otazníky.",
     ""},
    {1, 7, 3, "Co znamená hláška 'Stack overflow' v mém programu v Pascalu?",
     "Napsal jsem v Turbo Pascalu program, který prochází adresáře na disku. Na malém "
     "adresáři funguje, ale na celém disku skončí hláškou 'Runtime error 202: Stack "
     "overflow'. Kde je chyba?",
     "Chyba 202 znamená přetečení zásobníku. Vaše procedura pro procházení adresářů je "
     "nejspíš rekurzivní a každé zanoření si na zásobník ukládá své lokální proměnné, mezi "
     "nimi i záznam typu SearchRec a řetězce s cestou.\n\n"
     "Pomůže zvětšit zásobník direktivou {$M 65520,0,655360} na začátku programu, "
     "přesunout velké lokální proměnné do globálních nebo na haldu, a hlavně deklarovat "
     "řetězce s pevnou délkou, například String[80] místo String, který zabírá 256 bajtů.",
     ""},
    {1, 7, 1, "Ovladač pro starší jehličkovou tiskárnu",
     "Mám jehličkovou tiskárnu, ke které se ztratila disketa s ovladači. Windows ji "
     "nerozpoznají. Kde ovladač sehnat?",
     "Ovladač pro vaši tiskárnu jsme zařadili na CD; klepnutím na ikonu vedle titulku ho "
     "otevřete. Většina jehličkových tiskáren navíc umí emulaci Epson FX nebo IBM "
     "Proprinter, takže funguje i s ovladačem Epson FX-80, který Windows obsahují.",
     "\\dezuri\\prilohy\\ovladac.zip"},
    {1, 8, 5, "Instalace Linuxu vedle Windows na jeden disk",
     "Chci si vyzkoušet Linux, ale nechci přijít o Windows ani o data. Mám jeden pevný "
     "disk 20 GB, ze kterého je obsazená asi polovina. Jak postupovat?",
     "Oba systémy mohou na jednom disku klidně žít vedle sebe. Postupujte takto:\n"
     "1. Zálohujte všechna důležitá data.\n"
     "2. Ve Windows spusťte ScanDisk a defragmentaci disku.\n"
     "3. Programem pro změnu oddílů (například FIPS z instalačního CD) zmenšete oddíl "
     "Windows a uvolněte asi 5 GB.\n"
     "4. Spusťte instalaci Linuxu z CD a na uvolněném místě vytvořte dva oddíly: hlavní "
     "oddíl typu ext2 a odkládací oddíl (swap) o velikosti dvojnásobku paměti.\n"
     "5. Zavaděč LILO nainstalujte do hlavního spouštěcího záznamu disku.\n"
     "6. V nastavení zavaděče přidejte položku pro Windows.\n"
     "7. Po restartu si při startu vyberete, který systém spustit.\n"
     "8. Z Linuxu lze číst i oddíl Windows: připojíte ho příkazem mount -t vfat "
     "/dev/hda1 /mnt/windows.\n"
     "9. Opačně to bez dalších programů nejde: Windows oddíl ext2 neznají.\n"
     "10. Kdybyste se chtěli Linuxu později zbavit, obnovte spouštěcí záznam příkazem "
     "fdisk /mbr z diskety Windows.\n\n"
     "Nejdůležitější je bod 1. Změna velikosti oddílů obvykle proběhne bez potíží, ale "
     "výpadek proudu v nevhodnou chvíli může data zničit.",
     ""},
    {1, 8, 4, "Reakce na článek o pirátském softwaru",
     "Váš článek o nelegálním softwaru mi připadal jednostranný. Programy jsou pro "
     "studenty zbytečně drahé a firmy na nás vydělávají dost.",
     "Rozumíme, že ceny programů jsou pro studenty vysoké. Řada výrobců ale nabízí "
     "studentské licence za zlomek ceny a pro většinu běžných úloh existují kvalitní "
     "programy zdarma: kancelářské balíky, grafické editory i vývojová prostředí. Několik "
     "z nich najdete na tomto CD.\n\n"
     "Používání nelegálních kopií je a zůstane porušením zákona a časopis k němu vyzývat "
     "nemůže.",
     ""},
    {1, 9, 6, "Šetřič obrazovky s vlastními fotografiemi",
     "Naskenoval jsem si fotografie z dovolené a chtěl bych, aby se střídaly jako šetřič "
     "obrazovky. Jde to bez dalšího programu?",
     "Windows 98 takový šetřič nemají, Windows Me a novější ano (Moje obrázky). Pro "
     "Windows 98 najdete na CD v adresáři doplňky několik volně šiřitelných šetřičů, které "
     "zobrazují obrázky z vybrané složky. Fotografie uložte ve formátu JPEG a zmenšete je "
     "na rozlišení obrazovky, šetřič pak poběží plynule.",
     ""},
    {1, 9, 2, "Excel zaokrouhluje čísla jinak, než bych čekal",
     "V tabulce mám ceny s DPH a součet se od součtu na kalkulačce liší o několik haléřů. "
     "Buňky mají formát se dvěma desetinnými místy.",
     "Formát buňky mění jen zobrazení; Excel počítá s plnou přesností. Sčítáte tedy čísla "
     "s mnoha desetinnými místy, zatímco na kalkulačce sčítáte zaokrouhlené hodnoty.\n\n"
     "Pokud mají výsledky odpovídat zaokrouhleným částkám, zaokrouhlujte přímo ve vzorci: "
     "=ZAOKROUHLIT(B2*1,22;2). Druhou možností je volba Nástroje, Možnosti, Výpočty, "
     "Přesnost podle zobrazení, ta ale trvale změní uložené hodnoty v celém sešitu.",
     ""},
    {1, 10, 7, "Jak si vytvořit vlastní domovskou stránku zdarma?",
     "Chtěl bych mít na internetu stránku o našem turistickém oddílu. Nemám moc peněz a "
     "HTML znám jen trochu. Kde začít?",
     "Několik českých serverů nabízí prostor pro stránky zdarma výměnou za reklamní proužek. "
     "Stránky můžete psát v obyčejném textovém editoru nebo ve WYSIWYG editoru, jehož "
     "zkušební verzi najdete na CD.\n\n"
     "Nezapomeňte na stránce uvést kódování (charset=windows-1250) a jména souborů pište "
     "bez háčků a mezer, jinak se na některých serverech obrázky nezobrazí.",
     ""},
    {1, 10, 8, "Jak správně čistit myš a klávesnici?",
     "Kurzor myši sebou škube a některé klávesy se zasekávají. Dá se to opravit čištěním?",
     "U myši s kuličkou odšroubujte kroužek na spodní straně, vyjměte kuličku a z válečků "
     "uvnitř opatrně seškrábněte usazenou nečistotu, třeba párátkem. Kuličku omyjte vodou "
     "a nechte oschnout.\n\n"
     "Klávesnici otočte a vyklepejte, mezery mezi klávesami vyfoukejte stlačeným vzduchem. "
     "Zaseknuté klávesy lze opatrně vypáčit šroubovákem a očistit vatovou tyčinkou s "
     "trochou lihu. Mezerník a klávesu Enter ale raději nesundávejte, mají pod sebou "
     "kovovou vzpěru.",
     ""},
    {1, 11, 1, "Řadič disku hlásí chybu a počítač nenajde pevný disk",
     "Po zapnutí se objeví hláška HDD Controller Failure a počítač se nespustí. Disk je "
     "starý asi tři roky. Jsou data ztracena?",
     "Nemusí být. Nejprve zkontrolujte datový a napájecí kabel disku a nastavení propojek "
     "Master a Slave. Pak v BIOSu spusťte automatické rozpoznání disků (IDE HDD Auto "
     "Detection).\n\n"
     "Pokud disk při zapnutí necvaká a roztočí se, bývá chyba v kabelu nebo v řadiči na "
     "základní desce; vyzkoušejte druhý kanál IDE. Když disk vydává neobvyklé zvuky, "
     "vypněte ho a obraťte se na firmu, která se zabývá záchranou dat. Další pokusy by "
     "mohly poškození zhoršit.",
     ""},
    {1, 11, 3, "Jak v C++ převést číslo na text a zpět?",
     "Učím se C++ a potřebuji převést hodnotu typu int na řetězec, abych ji mohl připojit "
     "k textu. Funkce itoa mi překladač nezná.",
     "Funkce itoa není součástí normy jazyka, proto ji některé překladače nemají. Normu "
     "splňuje převod přes řetězcový proud:\n\n"
     "#include <sstream>\n"
     "#include <string>\n\n"
     "std::string NaText(int cislo)\n"
     "{\n"
     "  std::ostringstream proud;\n"
     "  proud << cislo;\n"
     "  return proud.str();\n"
     "}\n\n"
     "int NaCislo(const std::string& text)\n"
     "{\n"
     "  std::istringstream proud(text);\n"
     "  int cislo = 0;\n"
     "  proud >> cislo;\n"
     "  return cislo;\n"
     "}\n\n"
     "Pro převod textu na číslo můžete použít také funkci strtol, která navíc ohlásí, kde "
     "převod skončil.",
     ""},
    {1, 12, 5, "Žádný zvuk po přeinstalaci Windows Me",
     "Po přeinstalaci Windows Me nehraje zvuk. Ve Správci zařízení svítí u zvukové karty "
     "žlutý vykřičník.",
     "Žlutý vykřičník znamená, že Windows pro kartu nenašly správný ovladač nebo že karta "
     "nemá přidělené prostředky. Zjistěte typ karty (bývá vytištěn přímo na ní) a stáhněte "
     "ovladač pro Windows Me z webu výrobce.\n\n"
     "Před instalací nového ovladače starou položku ve Správci zařízení odeberte. Pokud "
     "je karta integrovaná na základní desce, hledejte ovladač na stránkách výrobce desky "
     "a zkontrolujte, zda není zvuk vypnutý v BIOSu.",
     ""},
    {1, 12, 7, "Je bezpečné nakupovat přes internet platební kartou?",
     "Rád bych si objednal knihy z internetového obchodu, ale bojím se zadat číslo "
     "platební karty. Nemůže mi ho někdo ukrást?",
     "Při rozumné opatrnosti je nákup kartou bezpečný. Číslo karty zadávejte jen na "
     "stránce se zabezpečeným spojením: adresa začíná https:// a prohlížeč zobrazí ikonu "
     "zámku. Nakupujte u obchodů, které uvádějí úplné kontaktní údaje.\n\n"
     "Pro nákupy na internetu je vhodné mít zvláštní kartu s nízkým limitem a pravidelně "
     "kontrolovat výpisy z účtu. Neoprávněnou platbu ihned reklamujte u banky.",
     ""},

    // ---- Section 2: Poradna 2002 (issues 1 to 3) ------------------------------------
    {2, 1, 1, "Jaký zdroj koupit do počítače s procesorem Athlon?",
     "Skládám si počítač s procesorem Athlon 1,2 GHz a prodavač mi doporučil zdroj 300 W. "
     "Bude stačit?",
     "Procesory Athlon mají vyšší odběr než jejich předchůdci a výrobce AMD doporučuje "
     "zdroje schválené pro své procesory. Výkon 300 W postačí, pokud jde o kvalitní zdroj, "
     "který dodá dostatečný proud ve větvi 5 V. Levné zdroje udávají výkon nadsazeně.\n\n"
     "Počítáte-li s dalšími disky a vypalovačkou, zvolte raději zdroj 350 W.",
     ""},
    {2, 1, 5, "Windows XP se po instalaci ptají na aktivaci – co to znamená?",
     "Nainstaloval jsem si Windows XP a systém chce, abych ho do třiceti dnů aktivoval. "
     "Posílá se při tom něco z mého počítače?",
     "Aktivace ověřuje, že stejný instalační klíč nepoužívá více počítačů. Systém při ní "
     "odešle kód odvozený z instalačního klíče a ze sestavy počítače; osobní údaje ani "
     "obsah disku se neodesílají. Aktivovat lze přes internet nebo telefonicky.\n\n"
     "Pozor: při výměně více součástí počítače najednou může systém vyžadovat aktivaci "
     "znovu.",
     ""},
    {2, 1, 7, "Jak zabránit tomu, aby mi do schránky chodila nevyžádaná pošta?",
     "Denně mi přijde několik desítek reklamních e-mailů. Jak se jich zbavit?",
     "Úplně to nejde, ale dá se to omezit. Adresu nezveřejňujte na webových stránkách a v "
     "diskusích, a když už musíte, zapište ji tak, aby ji automat nepřečetl (například "
     "jmeno zavináč example.org). Na nevyžádané zprávy nikdy neodpovídejte, ani s žádostí o "
     "vyřazení ze seznamu: tím jen potvrdíte, že adresa je platná.\n\n"
     "V poštovním programu si nastavte pravidla, která zprávy s typickými slovy v "
     "předmětu přesunou do zvláštní složky.",
     ""},
    {2, 2, 2, "Úprava fotografií z digitálního fotoaparátu: jaký program zvolit?",
     "Koupili jsme digitální fotoaparát a potřebujeme fotografie ořezávat, zesvětlovat a "
     "odstraňovat červené oči. Stačí program dodaný k fotoaparátu?",
     "Na základní úpravy dodaný program obvykle stačí. Pro pokročilejší práci se hodí "
     "program, který pracuje s vrstvami a umí opravit barevné podání. Na CD najdete "
     "zkušební verze dvou takových programů a jeden volně šiřitelný.\n\n"
     "Původní fotografie si vždy uschovejte a upravujte jen kopie. Při opakovaném ukládání "
     "ve formátu JPEG se kvalita snímku pokaždé o něco zhorší.",
     ""},
    {2, 2, 3, "Program v Javě hlásí \"NullPointerException\", kde hledat chybu?",
     "Můj program v Javě občas spadne s hláškou \"java.lang.NullPointerException\". Co "
     "ta chyba znamená a jak zjistím, kde vzniká?",
     "Výjimka vzniká, když voláte metodu nebo čtete položku proměnné, která neukazuje na "
     "žádný objekt (má hodnotu null). Výpis, který program při pádu vypíše, obsahuje "
     "jméno souboru a číslo řádku, kde k chybě došlo; řádek nejvýše ve výpisu je místo "
     "chyby.\n\n"
     "Nejčastější příčinou je objekt, který jste zapomněli vytvořit operátorem new, nebo "
     "metoda, která při neúspěchu vrací null a výsledek se netestuje.",
     ""},
    {2, 2, 6, "Externí disk přes USB se nezobrazí v okně Tento počítač",
     "Koupil jsem externí disk s rozhraním USB. Windows 98 ho rozpoznají, ale v okně "
     "Tento počítač se žádná nová jednotka neobjeví.",
     "Windows 98 nemají obecný ovladač pro disky USB, proto je nutné nainstalovat ovladač "
     "od výrobce disku. Pokud se jednotka ani poté neobjeví, je disk nejspíš "
     "nenaformátovaný nebo naformátovaný systémem souborů NTFS, který Windows 98 neumí "
     "číst. V takovém případě disk rozdělte a naformátujte v systému FAT32; všechna data "
     "na něm se tím ovšem smažou.",
     ""},
    {2, 3, 4, "Nesouhlasím s hodnocením kancelářských balíků v minulém čísle",
     "Ve srovnání kancelářských balíků jste nejlépe ohodnotili nejdražší z nich. Pro "
     "domácí použití mi ale plně stačí balík zdarma a s převodem dokumentů nemám potíže.",
     "Děkujeme za názor. Hodnocení vycházelo z úplnosti funkcí a z toho, jak věrně balíky "
     "převádějí složité dokumenty z kanceláře. Pro domácí použití je balík zdarma opravdu "
     "dobrou volbou, což jsme v závěru článku také uvedli. Příště přidáme samostatné "
     "hodnocení pro domácnosti.",
     ""},
    {2, 3, 8, "Jak se zbavit starého počítače ekologicky?",
     "Mám doma starý počítač s monitorem, který už nikdo nepotřebuje. Mohu ho vyhodit do "
     "popelnice?",
     "Ne. Monitor obsahuje olovo a další škodlivé látky a patří do sběrného dvora nebo k "
     "prodejci, který starou elektroniku odebírá. Funkční počítač můžete také nabídnout "
     "škole nebo neziskové organizaci.\n\n"
     "Předtím z pevného disku bezpečně smažte svá data; pouhé smazání souborů nestačí, "
     "disk je nutné přepsat programem k tomu určeným.",
     ""},
    {2, 3, 1, "Ventilátor procesoru je čím dál hlučnější",
     "Ventilátor na chladiči procesoru začal po dvou letech hlasitě vrčet, hlavně po "
     "zapnutí. Je to nebezpečné?",
     "Vrčení prozrazuje opotřebené ložisko. Ventilátor může brzy přestat fungovat a "
     "procesor by se přehřál. Vyměňte ho co nejdříve; nový stojí několik desítek korun. "
     "Zkontrolujte rozměry (obvykle 50 nebo 60 mm) a typ konektoru. Při výměně chladič "
     "očistěte od prachu.",
     ""},

    // ---- Section 3: Tipy a triky 2002 (issues 1 to 6) -------------------------------
    {3, 1, 5, "Klávesové zkratky s klávesou Windows",
     "Na klávesnici mám klávesu s logem Windows. K čemu je kromě otevření nabídky Start?",
     "Několik užitečných zkratek:\n"
     "Windows + E otevře Průzkumníka,\n"
     "Windows + D zobrazí plochu,\n"
     "Windows + F otevře hledání souborů,\n"
     "Windows + R otevře okno Spustit,\n"
     "Windows + M minimalizuje všechna okna,\n"
     "Windows + Break zobrazí vlastnosti systému,\n"
     "Windows + Tab přepíná tlačítka na hlavním panelu,\n"
     "Windows + L ve Windows XP zamkne počítač.\n"
     "Ctrl + Esc otevře nabídku Start i na klávesnicích bez klávesy Windows,\n"
     "Alt + Tab přepíná mezi okny,\n"
     "Alt + F4 zavře aktivní okno,\n"
     "Shift + Delete smaže soubor bez přesunutí do koše,\n"
     "F2 přejmenuje označený soubor,\n"
     "F5 obnoví obsah okna.",
     ""},
    {3, 2, 2, "Rychlé přejmenování mnoha souborů najednou",
     "Mám stovky fotografií se jmény DSC00001.JPG a podobně. Jak je přejmenovat najednou?",
     "Ve Windows XP označte všechny soubory, stiskněte F2 a zadejte nové jméno, například "
     "Dovolená. Soubory dostanou jména Dovolená (1).jpg, Dovolená (2).jpg a tak dále.\n\n"
     "Ve starších Windows poslouží příkaz ren v okně MS-DOS (ren DSC*.JPG DOV*.JPG) nebo "
     "některý z programů pro hromadné přejmenování na našem CD.",
     ""},
    {3, 3, 7, "Stažení velkého souboru po přerušeném spojení",
     "Při stahování velkého souboru se mi spojení několikrát přerušilo a pokaždé jsem "
     "musel začít znovu. Dá se stahování navázat?",
     "Ano, pokud to podporuje server. Správce stahování si pamatuje, kolik bajtů už je "
     "staženo, a po obnovení spojení požádá server jen o zbytek souboru. Umí také stahovat "
     "v noci, kdy je připojení levnější. Několik takových programů najdete na CD.",
     ""},
    {3, 4, 3, "Jednoduchý časovač v JavaScriptu na webové stránce",
     "Jak na stránku přidat odpočet, kolik dní zbývá do začátku tábora?",
     "Stačí krátký skript:\n\n"
     "<script type=\"text/javascript\">\n"
     "var tabor = new Date(2002, 6, 1);\n"
     "var dnes = new Date();\n"
     "var dny = Math.ceil((tabor - dnes) / 86400000);\n"
     "document.write('Do tábora zbývá ' + dny + ' dní.');\n"
     "</script>\n\n"
     "Pozor, měsíce se v JavaScriptu číslují od nuly: 6 je červenec.",
     ""},
    {3, 5, 6, "Šikovné nástroje do hlavního panelu",
     "Hlavní panel mám přeplněný ikonami. Dá se na něj přidat něco opravdu užitečného?",
     "Klepněte na hlavní panel pravým tlačítkem a zvolte Panely nástrojů. Panel Adresa "
     "umožní psát adresy stránek i cesty ke složkám přímo do hlavního panelu, panel "
     "Snadné spuštění nabídne ikony nejpoužívanějších programů. Vlastní panel vytvoříte z "
     "libovolné složky volbou Nový panel nástrojů.",
     ""},
    {3, 5, 1, "Jak zjistit, kolik paměti RAM mám a jaké moduly?",
     "Chci si přikoupit paměť, ale nevím, jaké moduly v počítači mám. Musím skříň "
     "otevírat?",
     "Velikost paměti zobrazí Ovládací panely, Systém, karta Obecné. Typ modulů (SDRAM, "
     "DDR) a obsazení patic zjistíte diagnostickým programem, jakých je na CD několik. "
     "Podívat se dovnitř skříně se přesto vyplatí: uvidíte, kolik patic zbývá volných.",
     ""},
    {3, 6, 8, "Uspořádání kabelů pod stolem",
     "Pod stolem mám změť kabelů a pokaždé hledám, který patří ke kterému přístroji.",
     "Kabely stáhněte do svazků pásky se suchým zipem a každý kabel u zástrčky označte "
     "štítkem. Prodlužovací zásuvku s vypínačem přišroubujte zespodu k desce stolu, "
     "kabely pak nebudou ležet na zemi.",
     ""},
    {3, 6, 4, "Názor čtenáře: zálohujte pravidelně!",
     "Chci se podělit o zkušenost: po havárii disku jsem přišel o fotografie z pěti let. "
     "Zálohu jsem měl naposledy před rokem. Zálohujte, nečekejte jako já!",
     "Děkujeme za připomenutí, které nikdy není dost. Připojujeme jednoduché pravidlo: "
     "co by vás mrzelo ztratit, mějte alespoň ve dvou kopiích na dvou různých místech, "
     "například na disku a na vypáleném CD uloženém mimo domov.",
     ""},
};

}  // namespace

// Hands out a view of the constant table, not a copy. The table lives as long as the program, so
// callers may keep the span, but they cannot change the entries through it. The length comes from
// the array itself, so adding an entry above needs no count to be adjusted, and the entries are
// seen in the order in which they are written there.
std::span<const TSampleEntry> SampleEntries() { return kEntries; }

}  // namespace kordal::sample
