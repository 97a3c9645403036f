/*
 * Guards the translation table from both sides: the texts must agree across English, Dutch and
 * French, and the keys must match what the program looks up. Some tests scan the source files for
 * quoted keys and therefore have to be run from libs/ui. Others walk the menus, commands and tool
 * options, or call the lookup functions and compare what they say. The chosen language is kept per
 * thread, so tests that change it put English back when they end.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/file.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "engine/registry.h"
#include "engine/tool_input.h"
#include "ui/app/bindings.h"
#include "ui/app/ui_commands.h"
#include "ui/menus/menu_tree.h"
#include "ui/prefs/records/preferences.h"
#include "ui/translations/text_table.h"
#include "ui/translations/tr.h"
#include "ui/trays/trays.h"

namespace qm::ui {
namespace {

/// Each run of name characters that stands between `opening` and `closing`.
std::multiset<std::string> names_between(std::string_view text, std::string_view opening, std::string_view closing) {
  // A multiset keeps repeats, so a placeholder used twice in one language must be used twice in
  // the others. With "{" and "}", the text "{a} of {b}" gives a and b.
  std::multiset<std::string> names;
  // The search goes on one character after the last opening, not after the name, so an opening
  // that follows closely is not skipped.
  for (std::size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at + 1)) {
    const std::string_view rest = text.substr(at + opening.size());
    const std::size_t end = rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.");
    // An empty name, a name that runs to the end of the text and one followed by something other
    // than the closing are all left out.
    if (end != 0 && end != std::string_view::npos && rest.substr(end).starts_with(closing))
      names.emplace(rest.substr(0, end));
  }
  return names;
}

TEST(Translations, EveryKeyIsThereOnceInThreeLanguagesWithTheSamePlaceholders) {
  std::string_view previous;
  for (const TranslationRow& row : translation_rows()) {
    // Compares neighbouring rows only, so a repeated key is noticed when its two rows stand next
    // to each other. The exchange also stores this key for the next round.
    EXPECT_NE(std::exchange(previous, row.key), row.key);
    for (const std::string& text : row.texts) {
      EXPECT_NE(text, "") << row.key;
      EXPECT_TRUE(is_valid_utf8(text)) << row.key;
      const auto placeholders = names_between(text, "{", "}");
      // The first text is the English one, which the other languages are measured against.
      EXPECT_EQ(placeholders, names_between(row.texts[0], "{", "}")) << row.key;
      // A language may need the forms of a count where English does not, but only of a number that it shows.
      for (const std::string& count : names_between(text, "{", "|"))
        EXPECT_TRUE(placeholders.contains(count)) << row.key;
    }
  }
}

TEST(Translations, EveryKeyThatTheSourcesLookUpExists) {
  std::size_t lookups = 0;
  for (const char* folder : {".", "../../apps"}) {
    // With an error code a missing folder gives an empty walk instead of an exception. That is why
    // the number of lookups is checked at the end: from the wrong directory the test would
    // otherwise pass without reading anything.
    std::error_code absent;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, absent)) {
      const std::filesystem::path& path = entry.path();
      // The tests folder is skipped because tests look up keys that are missing on purpose, such
      // as "no.such_key".
      if ((path.extension() != ".cpp" && path.extension() != ".h") || path.native().starts_with("./tests/")) continue;
      // A source file over 1 MiB makes value() throw, so the file cannot be passed over unnoticed.
      const std::string source(text_of(read_file_limited(path, 1 << 20).value()));
      // Only keys written out as literals are found here; those put together while running are
      // covered by the tests of menus, commands and options.
      auto keys = names_between(source, "tr(\"", "\")");
      keys.merge(names_between(source, "tr_args(\"", "\","));
      for (const std::string& key : keys) {
        if (!key.contains('.') || key.starts_with('.')) continue;  // Such as substr("x").
        EXPECT_TRUE(tr_opt(key)) << key << " in " << path;
        ++lookups;
      }
    }
  }
  EXPECT_GT(lookups, 0) << "run this from libs/ui";
}

/// The text of every source file of the window, which are looked up from libs/ui.
std::string window_sources() {
  std::string all;
  for (const char* folder : {".", "../../apps"}) {
    std::error_code absent;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, absent)) {
      const std::filesystem::path& path = entry.path();
      if ((path.extension() != ".cpp" && path.extension() != ".h") || path.native().starts_with("./tests/")) continue;
      all += text_of(read_file_limited(path, 1 << 20).value());
    }
  }
  return all;
}

// A text that nothing looks up is never seen, and a command's text outlives the command only by mistake.
TEST(Translations, EveryKeyHasAUser) {
  const std::string sources = window_sources();
  // Keys made while the window runs: "design.style_{}" and "tool_opt." + name start with what stands before the name.
  std::vector<std::string> made;
  // For "design.style_{}" this collects "design.style_". The loop below finds prefixes that are
  // joined with + or passed as an argument, and asks for a final dot or underscore so that
  // ordinary strings do not count.
  for (const std::string& prefix : names_between(sources, "\"", "{}")) made.push_back(prefix);
  for (const std::string_view closing : {"\" +", "\","}) {
    for (const std::string& prefix : names_between(sources, "\"", closing)) {
      if (prefix.ends_with('.') || prefix.ends_with('_')) made.push_back(prefix);
    }
  }
  // A prefix without a dot, such as "a_", names no group of keys and could excuse unrelated ones.
  std::erase_if(made, [](const std::string& prefix) { return !prefix.contains('.'); });
  ASSERT_FALSE(made.empty()) << "run this from libs/ui";

  // std::less<> lets contains take a string_view, so no string has to be made for each key below.
  std::set<std::string, std::less<>> commands;
  for (const CommandSpec& spec : registry()) commands.emplace(spec.id);
  for (const UiCommand& command : ui_commands()) commands.emplace(command.id);

  for (const TranslationRow& row : translation_rows()) {
    const std::string_view key = row.key;
    if (key.starts_with("cmd.")) {
      // The key without its first four characters, "cmd.", must be the id of a command in one of
      // the two registries: "cmd.check_for_update" needs "check_for_update".
      EXPECT_TRUE(commands.contains(key.substr(4))) << key << " names no command";
      continue;
    }
    // Quotes around the whole key keep a longer key from counting as a use of a shorter one that
    // it contains.
    const bool looked_up =
        sources.contains(fmt::format("\"{}\"", key)) ||
        std::ranges::any_of(made, [&](const std::string& prefix) { return key.starts_with(prefix); });
    EXPECT_TRUE(looked_up) << key << " is looked up nowhere";
  }
}

void expect_translated(const MenuNode& node) {
  // Leaves are commands, whose texts are checked by their ids elsewhere; just the names of menus
  // and submenus are looked up here.
  if (!node.is_menu()) return;
  // The Garden submenu keeps its English name in every language.
  EXPECT_EQ(tr_opt("menu." + node.label).has_value(), node.label != "Garden") << node.label;
  for (const MenuNode& child : node.children) expect_translated(child);
}

TEST(Translations, EveryCommandMenuAndToolOptionHasItsText) {
  for (const ShortcutRow& row : shortcut_rows({})) {
    const auto english = tr_opt("cmd." + std::string(row.id));
    // Row labels are shown without the ellipsis that a menu text may have, so it is removed before
    // comparing. A missing text becomes an empty string and fails against the label.
    EXPECT_EQ(replace_all(english.value_or(""), "…", ""), row.label) << row.id;
  }
  for (const MenuNode& menu : menu_tree()) expect_translated(menu);
  for (const CommandSpec& spec : registry()) {
    // A new session for each command, so that the options seen belong to this tool and not to one
    // started earlier.
    Session session{Model{}};
    // Commands that are no tools, and tools that cannot start in an empty model, have no options
    // to look at.
    if (!spec.tool || !run_request(session, spec.id)) continue;
    for (const ToolOption& option : tool_options(session)) {
      EXPECT_TRUE(tr_opt("tool_opt." + option.name)) << option.name;
      const auto* choices = std::get_if<ChoiceOption>(&option.value);
      // An option that is not a choice gives a null pointer and so an empty list, and the loop
      // does nothing.
      for (const std::string& choice : choices ? choices->choices : std::vector<std::string>{}) {
        const std::string key = "tool_choice." + option.name + "." + choice;
        for (const UiLanguage language : kUiLanguages) EXPECT_TRUE(tr_in_language(language, key)) << key;
      }
    }
  }
}

TEST(Translations, ATextMayRunOverSeveralLines) {
  const auto rows = parse_translations("# Help\n[a.b]\nen:\n  # Title\n\n  One\n    two\n\nnl: Een\n").value();
  ASSERT_EQ(rows.size(), 1);
  // Inside a text the first two spaces are indentation, further ones are kept, and "#" is an
  // ordinary character. The blank line in the middle stays, the one at the end goes, and the
  // language that was not given is empty.
  EXPECT_THAT(rows[0].texts, testing::ElementsAre("# Title\n\nOne\n  two", "Een", ""));
  // A language outside the known three makes the whole parse fail instead of being ignored.
  EXPECT_FALSE(parse_translations("[a.b]\nde: Eins\n"));
}

TEST(Translations, LookupsFollowTheThreadsLanguageAndFallBack) {
  set_ui_language(UiLanguage::French);
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  EXPECT_EQ(tr("chooser.save"), "Enregistrer");
  EXPECT_EQ(tr("tool_choice.mode.row"), "Rangée");
  EXPECT_EQ(tr("no.such_key"), "no.such_key");
  // The value of name brings in "{n}", which is then filled with 5 in its turn, so inserted values
  // are searched for placeholders too. A variable that the text does not use is ignored.
  EXPECT_EQ(tr_args("chooser.not_found", {{"name", "{n}"}, {"n", 5}, {"unused", 1}}), "« 5 » n’existe pas.");
  // The fallbacks differ: tr gives back the key, while tr_label and tr_menu give back the English
  // text they were handed.
  EXPECT_EQ(tr_label("no_such_command", "Prune…"), "Prune…");
  EXPECT_EQ(tr_menu("No Such Menu"), "No Such Menu");
  EXPECT_EQ(tr_menu("Garden"), "Garden");
  EXPECT_EQ(tr_menu("Sandbox"), "Bac à sable");
  // A new thread starts in English whatever this one has chosen. The temporary jthread joins at
  // the end of the statement, so the check is done before the test goes on.
  std::jthread([] { EXPECT_EQ(tr("chooser.save"), "Save"); });
}

TEST(Translations, AKeyMadeWhereAnotherOneLayFindsItsOwnText) {
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  std::string key;
  // Room for 32 characters means the assignments below reuse one buffer, so different keys turn up
  // at the same address.
  key.reserve(32);
  const char* const place = key.data();
  // "chooser.save" and "chooser.open" are both 12 characters long, so a lookup that remembered its
  // answer by address and length would return the wrong text. The shorter "chooser.sav" must not
  // find the remains of the longer key either.
  for (const auto& [language, name, expected] : {std::tuple{UiLanguage::English, "chooser.save", "Save"},
                                                 {UiLanguage::English, "chooser.open", "Open"},
                                                 {UiLanguage::French, "chooser.open", "Ouvrir"},
                                                 {UiLanguage::French, "chooser.save", "Enregistrer"},
                                                 {UiLanguage::French, "chooser.sav", "chooser.sav"},
                                                 {UiLanguage::Dutch, "chooser.save", "Opslaan"}}) {
    set_ui_language(language);
    key.assign(name);
    // Without the same address the case would prove nothing, so the test stops here.
    ASSERT_EQ(key.data(), place);
    EXPECT_EQ(tr(key), expected) << name;
  }
}

TEST(Translations, TextsThatNameAMenuEntryUseItsLabel) {
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  for (const UiLanguage language : {UiLanguage::English, UiLanguage::French, UiLanguage::Dutch}) {
    set_ui_language(language);
    const std::string entry(tr("cmd.check_for_update"));
    EXPECT_EQ(tr("help.update_title"), entry);
    // The entry's name may stand anywhere in the message. Comparing the texts with each other
    // means that a renamed entry fails here until the messages that mention it follow.
    EXPECT_NE(tr_args("update.skipped", {{"version", "0.2.0"}}).find(entry), std::string::npos) << entry;
  }
}

// The texts of the tray, the status bar and the menus that have words of their own in French and Dutch, found as the
// window finds them: a menu's text by its English one, a panel's title by the command that shows the panel.
TEST(Translations, TheTrayTheStatusBarAndTheMenusShowTheChosenLanguage) {
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  using Lookup = std::string (*)(std::string_view);
  const Lookup menu = [](std::string_view english) { return std::string(tr_menu(english)); };
  // The panel is dereferenced without a check, so the ids in the table must be those of real
  // panels.
  const Lookup panel = [](std::string_view id) { return panel_title(*find_tray_panel(id)); };
  const Lookup text = [](std::string_view key) { return std::string(tr(key)); };
  // The default tray has one name and takes no key, so the table leaves its argument empty.
  const Lookup tray = [](std::string_view) { return std::string(default_tray_name()); };
  constexpr UiLanguage fr = UiLanguage::French;
  constexpr UiLanguage nl = UiLanguage::Dutch;
  const std::tuple<UiLanguage, Lookup, std::string_view, std::string_view> rows[]{
      {fr, menu, "Ribbon", "Ruban"},
      {nl, menu, "Ribbon", "Lint"},
      {fr, menu, "Collapse Ribbon", "Réduire le ruban"},
      {nl, menu, "Collapse Ribbon", "Lint samenvouwen"},
      {fr, tray, "", "Plateau par défaut"},
      {nl, tray, "", "Standaardvak"},
      {fr, panel, "entity_info", "Infos de l’élément"},
      {nl, panel, "entity_info", "Elementinfo"},
      {fr, panel, "tags", "Balises"},
      {nl, panel, "materials", "Materialen"},
      {fr, panel, "components", "Composants"},
      {nl, panel, "components", "Componenten"},
      {fr, text, "tray.no_selection", "Aucune sélection"},
      {nl, text, "tray.no_selection", "Geen selectie"},
      {fr, text, "status.measurements", "Mesures"},
      {nl, text, "status.measurements", "Maten"},
  };
  for (const auto& [language, lookup, asked, shown] : rows) {
    set_ui_language(language);
    EXPECT_EQ(lookup(asked), shown) << asked << " in " << language_code(language);
  }
}

TEST(Translations, ACountTakesTheWordThatGoesWithItInEachLanguage) {
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  const auto selected = [](UiLanguage language, int edges, int faces) {
    set_ui_language(language);
    return tr_args("soften.selection", {{"edges", edges}, {"faces", faces}});
  };
  EXPECT_EQ(selected(UiLanguage::English, 1, 0), "1 edge and 0 faces selected");
  EXPECT_EQ(selected(UiLanguage::English, 2, 1), "2 edges and 1 face selected");
  // French uses the singular for 0, "0 face", where English and Dutch use the plural.
  EXPECT_EQ(selected(UiLanguage::French, 1, 0), "1 arête et 0 face sélectionnées");
  EXPECT_EQ(selected(UiLanguage::French, 2, 3), "2 arêtes et 3 faces sélectionnées");
  EXPECT_EQ(selected(UiLanguage::Dutch, 1, 0), "1 rand en 0 vlakken geselecteerd");
  set_ui_language(UiLanguage::English);
  // A count can choose a verb as well as a noun: with 1 the text says "stays".
  EXPECT_EQ(tr_args("soften.done", {{"softened", 1}, {"hardened", 1}}), "Softened 1 edge, 1 stays hard");
}

TEST(Translations, TheFirstVariableThatNamesALocaleDecides) {
  // Sets the variables for the whole process and then asks for the language. LC_MESSAGES is
  // removed so that a value from the surrounding shell cannot decide, and LANGUAGE always offers
  // French first.
  const auto language_with = [](const char* all, const char* lang) {
    setenv("LC_ALL", all, 1);
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
    setenv("LANGUAGE", "fr:en", 1);
    return ui_language_from_env();
  };
  const ScopeExit restore([&] { language_with("en", "C"); });
  // "POSIX" names no language, so the question passes on to LANG, which gives Dutch.
  EXPECT_EQ(language_with("POSIX", "nl_BE.UTF-8"), UiLanguage::Dutch);
  // German is a real choice that has no translation here. It still decides, and the result is
  // English rather than the Dutch of LANG or the French of LANGUAGE.
  EXPECT_EQ(language_with("de_DE", "nl_BE"), UiLanguage::English);
  // Neither an empty LC_ALL nor "C" names a language, so the first entry of LANGUAGE is taken.
  EXPECT_EQ(language_with("", "C"), UiLanguage::French);
}

}  // namespace
}  // namespace qm::ui
