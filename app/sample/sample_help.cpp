/*
 * Keeps the Czech help text as UTF-8 literals and converts it through WindowsText into the form
 * help.txt is written in. The conversion runs once, and callers share the result.
 */
#include "app/sample/sample_help.h"

#include "app/sample/sample_text.h"

namespace kordal::sample {

// The text is built on the first call and the reference stays valid until the program ends. The
// compiler joins neighbouring literals without adding anything, so a piece that breaks off inside
// a sentence must end with its own space, and "\n" stands only where a line of the help really
// ends. New wording must keep to characters that code page 1250 has.
const std::string& HelpText() {
  static const std::string text = WindowsText(
      "Nápověda k prohlížeči Kordal CD\n"
      "===============================\n"
      "\n"
      "Výběr databáze\n"
      "Po spuštění se zobrazí seznam dostupných databází. Vyberte databázi a stiskněte "
      "tlačítko pro výběr nebo klávesu Enter. Jinou databázi zvolíte kdykoli tlačítkem "
      "Výběr databáze v hlavním okně.\n"
      "\n"
      "Čísla časopisu a rubriky\n"
      "Přepínači čísel vyberete, ze kterých čísel časopisu se mají dotazy zobrazit; "
      "přepínači rubrik omezíte dotazy na vybraná témata. Tlačítka vedle skupin zapnou "
      "nebo vypnou všechny přepínače najednou. Chcete-li změnit více přepínačů a seznam "
      "obnovit jen jednou, držte při klepání klávesu Ctrl.\n"
      "\n"
      "Vyhledávání\n"
      "Jednoduché vyhledávání najde zadané slovo v názvu, otázce nebo odpovědi podle "
      "zapnutých přepínačů. Rozšířené vyhledávání spojí až tři slova podmínkami NEBO a A. "
      "Filtr vyhledávání zrušíte tlačítkem Zrušit filtry vyhledávání. Hvězdička u počtu "
      "záznamů znamená, že je zapnutý některý filtr; podrží-li se nad ní myš, zobrazí se, "
      "které.\n"
      "\n"
      "Soubory na CD\n"
      "Patří-li k dotazu soubor na CD, zobrazí se vedle titulku ikona. Klepnutím na ni "
      "soubor otevřete.\n"
      "\n"
      "Ovládání okna\n"
      "Okno přesunete tažením za horní lištu. Tlačítka vpravo nahoře okno minimalizují "
      "nebo zavřou.\n");
  return text;
}

}  // namespace kordal::sample
