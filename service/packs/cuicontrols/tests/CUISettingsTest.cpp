// The settings file: lines, types, registration, saving and the shared instance.
#include "service/packs/cuicontrols/CUISettings.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace CUIControls;

namespace {

// Takes the settings from a single line up to the shared instance: lines are parsed into records
// and written back, settings are registered, read, changed, grouped, saved and reloaded, and
// errors are followed to a handler or to the form host. ReadAll and WriteAll use binary mode, so
// the \r\n endings are compared byte for byte. The fixture gives its tests a temporary folder and
// a settings object whose errors land in two parallel lists, and Load writes a text into that
// folder and reads it through that object. Later steps of a test build on earlier ones, so their
// order matters.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opening truncates, so a second call replaces the whole file. The stream closes on return, which
// puts the text on disk before the settings read it.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Records the message boxes the settings show without an error handler.
class TRecordingHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base gets a callback that drops its string; the tests look only at what MessageDialog
    // records.
    TRecordingHost() : THeadlessFormHost([](const std::string&) {}) {}
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message,
                                                      BaseRuntime::QblForms::TMsgDlgType type,
                                                      BaseRuntime::QblForms::TMsgDlgButtons buttons, int, int,
                                                      bool*) override {
        // The three lists grow together, so one index describes one message box.
        Messages.push_back(message);
        Types.push_back(type);
        Buttons.push_back(buttons);
        // Answering at once keeps a test from waiting for a user.
        return BaseRuntime::QblForms::mrOk;
    }
    std::vector<std::string> Messages;
    std::vector<BaseRuntime::QblForms::TMsgDlgType> Types;
    std::vector<BaseRuntime::QblForms::TMsgDlgButtons> Buttons;
};

class CUISettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings.OnError = [this](Rtl::TObject* sender, const std::string& msg, int id) {
            // An error raised on behalf of any other object fails here, not just one with a wrong
            // text.
            EXPECT_EQ(sender, &Settings);
            Errors.push_back(msg);
            ErrorIds.push_back(id);
        };
    }
    // The file name is fixed, so a second Load in the same test replaces the first file. A failed
    // load is reported with EXPECT because gtest's fatal assertions need a function returning
    // void.
    std::string Load(const std::string& text) {
        const std::string path = Dir.File("Settings.ini");
        WriteAll(path, text);
        Settings.SetFileName(path);
        EXPECT_TRUE(Settings.LoadConfig());
        return path;
    }
    // Declared before Settings and so destroyed after it: the folder outlives the object that may
    // still refer to a file in it.
    TnTest::TempFolder Dir;
    TTntCUISettings Settings;
    std::vector<std::string> Errors;
    std::vector<int> ErrorIds;
};

} // namespace

TEST(CUISettingsMiscTest, ParseTokensAndTypeWords) {
    TSettingData rec;
    // A repeated key takes its last value, so Value ends as 7 and not 5. An unknown key such as
    // Junk is skipped, and only the first equals sign splits a part, which leaves "x=y" whole as
    // the description.
    ParseTokens(rec, "A/B:Descr=first|ID=12|Type=Integer|Value=5|Junk=1|Value=7|Flags=0|Descr=x=y");
    EXPECT_EQ(rec.Name, "A/B");
    EXPECT_EQ(rec.ID, 12);
    EXPECT_EQ(rec.SettingType, st_Integer);
    EXPECT_EQ(rec.Value, "7");
    EXPECT_EQ(rec.IntValue, 7);
    EXPECT_EQ(rec.Descr, "x=y");
    EXPECT_EQ(rec.Flags, 0);

    // The record is reused on purpose: ID 12 and the integer type of the previous line must fall
    // back to 0 and st_None, so parsing may not leave old fields behind.
    ParseTokens(rec, "Just a name");
    EXPECT_EQ(rec.Name, "Just a name");
    EXPECT_EQ(rec.ID, 0);
    EXPECT_EQ(rec.SettingType, st_None);

    // An unreadable ID becomes 0. The list is split at the comma without trimming, so the second
    // item is " green"; the value "green" matches no item and gives index -1, while " green" below
    // gives 1.
    ParseTokens(rec, "E:ID=bad|Type=Enum(red, green)|Value=green");
    EXPECT_EQ(rec.ID, 0);
    ASSERT_EQ(rec.EnumList.size(), 2u);
    EXPECT_EQ(rec.EnumList[0], "red");
    EXPECT_EQ(rec.EnumList[1], " green");
    EXPECT_EQ(rec.IntValue, -1);
    ParseTokens(rec, "E:Type=Enum(red, green)|Value= green");
    EXPECT_EQ(rec.IntValue, 1);
    // Empty parentheses give no items at all, not one empty item, and the type still writes back
    // as "Enum()".
    ParseTokens(rec, "E:Type=Enum()|Value=x");
    EXPECT_TRUE(rec.EnumList.empty());
    EXPECT_EQ(TypeToStr(rec), "Enum()");

    // Char, File and Path are also recognised at the start of a longer word, as in "Charly", while
    // "Integers" is no integer. Case counts, so "string" has no type.
    const struct {
        const char* Type;
        const char* Value;
        TSettingType Expected;
    } types[] = {{"String", "s", st_String}, {"Float", "1", st_Float},   {"Bool", "YES", st_Bool},
                 {"Color", "clRed", st_Color}, {"Charly", "x", st_Char}, {"Filename", "f", st_File},
                 {"Pathway", "p", st_Path},  {"Integers", "1", st_None}, {"string", "s", st_None}};
    for (const auto& t : types) {
        ParseTokens(rec, std::string("N:Type=") + t.Type + "|Value=" + t.Value);
        EXPECT_EQ(rec.SettingType, t.Expected) << t.Type;
    }
    // A comma serves as decimal sign as well as a point, and blanks around the number are dropped.
    // Text that is no number gives 0.
    ParseTokens(rec, "F:Type=Float|Value= 1,5 ");
    EXPECT_DOUBLE_EQ(rec.FloatValue, 1.5);
    ParseTokens(rec, "F:Type=Float|Value=2.25");
    EXPECT_DOUBLE_EQ(rec.FloatValue, 2.25);
    ParseTokens(rec, "F:Type=Float|Value=abc");
    EXPECT_DOUBLE_EQ(rec.FloatValue, 0);
    // The comparison is case-sensitive: "yes" reads as false.
    ParseTokens(rec, "B:Type=Bool|Value=yes");
    EXPECT_FALSE(rec.BoolValue);
    ParseTokens(rec, "B:Type=Bool|Value=YES");
    EXPECT_TRUE(rec.BoolValue);
    // A colour may be a name or a hexadecimal number after a dollar sign; any other word, like
    // "greyish", ends as clNone.
    ParseTokens(rec, "C:Type=Color|Value=clGray");
    EXPECT_EQ(rec.ColorValue, 0x00808080);
    ParseTokens(rec, "C:Type=Color|Value=$02DCC5B3");
    EXPECT_EQ(rec.ColorValue, 0x02DCC5B3);
    ParseTokens(rec, "C:Type=Color|Value=greyish");
    EXPECT_EQ(rec.ColorValue, UiKit::clNone);
    // An empty value gives the null character, and a longer one keeps only its first character.
    ParseTokens(rec, "C:Type=Char|Value=");
    EXPECT_EQ(rec.CharValue, '\0');
    ParseTokens(rec, "C:Type=Char|Value=xy");
    EXPECT_EQ(rec.CharValue, 'x');
    // Sizes: a name of at most 64 characters, a value of 255, a description of 512.
    ParseTokens(rec, std::string(70, 'n') + ":Value=" + std::string(300, 'v') + "|Descr=" + std::string(600, 'd'));
    EXPECT_EQ(rec.Name.size(), 64u);
    EXPECT_EQ(rec.Value.size(), 255u);
    EXPECT_EQ(rec.Descr.size(), 512u);

    // IDs are padded with zeros to ten digits, so comparing such strings puts non-negative IDs in
    // numeric order.
    EXPECT_EQ(CreateIDStr(7), "0000000007");
    EXPECT_EQ(CreateIDStr(1234567890), "1234567890");
    std::string text = "a;b;c";
    // The token and its separator are cut from the caller's string, so repeated calls walk through
    // a list. Without a separator the whole text is returned and the string is left empty, which
    // ends such a walk.
    EXPECT_EQ(GetToken(text, ';'), "a");
    EXPECT_EQ(text, "b;c");
    std::string last = "abc";
    EXPECT_EQ(GetToken(last, ';'), "abc");
    EXPECT_EQ(last, "");
    EXPECT_TRUE(IsLastChar('/', "dir/"));
    EXPECT_FALSE(IsLastChar('/', ""));
    EXPECT_EQ(BooleanToStr(true), "YES");
    // Each style is one bit: bold 1, italic 2, underline 4, strike-out 8. Bold and strike-out make
    // 1 + 8 = 9, and 6 splits into 2 + 4.
    EXPECT_EQ(FontStylesToInteger(UiKit::TFontStyles{UiKit::fsBold, UiKit::fsStrikeOut}), 9);
    EXPECT_EQ(IntegerToFontStyles(6), (UiKit::TFontStyles{UiKit::fsItalic, UiKit::fsUnderline}));
    EXPECT_EQ(TTntCUISettingsMiscVersion::GetUnitVersion(),
              "$Workfile:   CUISettingsMisc  $ - $Revision:   1.5  $ - $Modtime:   Jun 05 2003 09:03:14  $");
    EXPECT_EQ(TTntCUISettings::GetControlVersion(),
              "$Workfile:   CUISettings  $ - $Revision:   1.5  $ - $Modtime:   Oct 17 2003 10:59:20  $");
}

TEST(CUISettingsMiscTest, WrittenLine) {
    TSettingData rec;
    rec.Name = "Default/BackDef/Disabled/Pen/Style";
    rec.ID = 1;
    rec.SettingType = st_Integer;
    rec.Value = "5";
    rec.Descr = "Pen Style of the Background for a Disabled Control.";
    // The order of the parts is fixed. Flags is written as 1 although the record never sets it, as
    // SavingRules also shows for settings registered with flags 0.
    EXPECT_EQ(SettingToLine(rec), "Default/BackDef/Disabled/Pen/Style:ID=1|Type=Integer|Value=5|Descr=Pen Style of the "
                                  "Background for a Disabled Control.|Flags=1");
    // With ID 0 the ID part is left out entirely. The blank in "Enum(a, b)" belongs to the item "
    // b"; the writer joins with a bare comma.
    rec.ID = 0;
    rec.SettingType = st_Enum;
    rec.EnumList = {"a", " b"};
    EXPECT_EQ(SettingToLine(rec), "Default/BackDef/Disabled/Pen/Style:Type=Enum(a, b)|Value=5|Descr=Pen Style of the "
                                  "Background for a Disabled Control.|Flags=1");
    rec.SettingType = st_Variant;
    EXPECT_EQ(TypeToStr(rec), "");
}

TEST_F(CUISettingsTest, IgnoredLinesLaterIdsWinAndModified) {
    // The comment and the blank line give no setting, and the second line with ID 12 replaces the
    // first, so three settings leave two. The last line ends in \n alone and is read like the
    // others.
    Load("* a comment\r\n\r\nFirst:ID=12|Type=Integer|Value=1|Descr=d\r\nSecond:ID=12|Type=Integer|Value=2|Descr=d\r\n"
         "Third:ID=3|Type=String|Value=x|Descr=d\n");
    EXPECT_TRUE(Settings.Opened());
    EXPECT_EQ(Settings.Count(), 2);
    EXPECT_TRUE(Settings.Modified()); // one ID twice
    EXPECT_EQ(Settings.IntegerValue("", 12), 2);
    EXPECT_EQ(Settings.Setting(12)->Name, "Second");
    EXPECT_TRUE(Errors.empty());
    // Without duplicates nothing is modified; the file wins over a registered default.
    Settings.Close();
    // Close drops the settings as well as the opened state, so the next part starts from nothing.
    EXPECT_FALSE(Settings.Opened());
    EXPECT_EQ(Settings.Count(), 0);
    // ID 3 is unknown after Close, so the default 99 is registered and returned. Registering alone
    // does not count as a modification.
    EXPECT_EQ(Settings.GetIntegerValue("Third", 3, 99, "registered", 0), 99);
    EXPECT_EQ(Settings.Count(), 1);
    EXPECT_FALSE(Settings.Modified());
    Load("Third:ID=3|Type=Integer|Value=4|Descr=d\r\n");
    EXPECT_FALSE(Settings.Modified());
    // The registered 99 gives way to the 4 from the file, because both carry ID 3.
    EXPECT_EQ(Settings.IntegerValue("", 3), 4);
    // A registered setting the file lacks makes the settings modified.
    Settings.Close();
    Settings.GetIntegerValue("Other", 8, 1, "registered", 0);
    Load("Third:ID=3|Type=Integer|Value=4|Descr=d\r\n");
    EXPECT_EQ(Settings.Count(), 2);
    // SaveConfig leaves an existing file alone while nothing is modified, so this flag is what
    // lets the missing setting reach the file.
    EXPECT_TRUE(Settings.Modified());
}

TEST_F(CUISettingsTest, RegistrationAndReaders) {
    EXPECT_EQ(Settings.GetIntegerValue("Int", 5, 42, "an integer", 3), 42);
    EXPECT_EQ(Settings.Count(), 1);
    EXPECT_EQ(Settings.Setting(5)->Flags, 3);
    EXPECT_EQ(Settings.Setting(5)->Value, "42");
    // The ID exists by now, so the new default 7 is ignored.
    EXPECT_EQ(Settings.GetIntegerValue("Int", 5, 7, "an integer", 0), 42); // found now
    EXPECT_FALSE(Settings.Modified());
    EXPECT_DOUBLE_EQ(Settings.GetFloatValue("Float", 6, 2.5, "d", 0), 2.5);
    EXPECT_TRUE(Settings.GetBoolValue("Bool", 7, true, "d", 0));
    // A value is also kept as text: true as "YES", clRed by its name, and enum index 2 as its item
    // "blue".
    EXPECT_EQ(Settings.Setting(7)->Value, "YES");
    EXPECT_EQ(Settings.GetColorValue("Color", 8, UiKit::clRed, "d", 0), UiKit::clRed);
    EXPECT_EQ(Settings.Setting(8)->Value, "clRed");
    EXPECT_EQ(Settings.GetEnumValue("Enum", 9, "red,green,blue", 2, "d", 0), 2);
    EXPECT_EQ(Settings.Setting(9)->Value, "blue");
    // Indexes count from 0, so 2 lies past the end of a list of two. The exception comes before
    // anything is added, as the count below confirms.
    EXPECT_THROW(Settings.GetEnumValue("Enum2", 10, "red,green", 2, "d", 0), Rtl::EStringListError);
    EXPECT_EQ(Settings.GetCharValue("Char", 11, 'q', "d", 0), 'q');
    EXPECT_EQ(Settings.GetStringValue("Str", 12, "text", "d", 0), "text");
    EXPECT_EQ(Settings.GetPathValue("Path", 13, "/p/", "d", 0), "/p/");
    EXPECT_EQ(Settings.GetFileValue("File", 14, "f.txt", "d", 0), "f.txt");
    EXPECT_TRUE(Errors.empty());
    // Short forms never register: they report and answer their neutral value.
    EXPECT_EQ(Settings.IntegerValue("Missing", 40), 0);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "The setting <Missing> needs at least an ID and Description.");
    EXPECT_EQ(ErrorIds[0], 40);
    // The neutral value depends on the type: 0 for an integer, a question mark for a character, 1
    // for an enum.
    EXPECT_EQ(Settings.CharValue("Missing", 41), '?');
    EXPECT_EQ(Settings.EnumValue("Missing", 42), 1);
    // IDs 5 to 9 and 11 to 14 make nine; Enum2 and the three missing names added nothing.
    EXPECT_EQ(Settings.Count(), 9);
    // A negative ID looks up by name; a description does not register it.
    EXPECT_EQ(Settings.GetIntegerValue("Int", -1, 0, "d", 0), 42);
    EXPECT_EQ(Settings.GetIntegerValue("Nope", -1, 0, "d", 0), 0);
    EXPECT_EQ(Settings.Count(), 9);
    EXPECT_EQ(ErrorIds.back(), -1);
    // Another type's member than loading filled answers its neutral value.
    Load("C:ID=3|Type=Color|Value=clRed|Descr=d\r\n");
    // The ID is found, so the default 5 does not apply; the line filled only the colour, and the
    // integer member stays 0.
    EXPECT_EQ(Settings.GetIntegerValue("C", 3, 5, "d", 0), 0);
    EXPECT_EQ(Settings.GetColorValue("C", 3, 0, "d", 0), UiKit::clRed);
}

TEST_F(CUISettingsTest, SettersFindersAndGroups) {
    Settings.GetIntegerValue("Group/A", 1, 10, "d", 0);
    Settings.GetIntegerValue("Group/B", 2, 20, "d", 0);
    Settings.GetStringValue("Other/C", 3, "x", "d", 0);
    Settings.GetEnumValue("Group/E", 4, "a,b,c", 0, "d", 0);
    // With an ID the name may be empty. The setter changes both the typed value and its text,
    // which the next checks read separately.
    EXPECT_TRUE(Settings.SetInteger("", 2, 21));
    EXPECT_TRUE(Settings.Modified());
    EXPECT_EQ(Settings.IntegerValue("", 2), 21);
    EXPECT_EQ(Settings.Setting(2)->Value, "21");
    // An unknown ID is answered with false alone; the error list is still empty further down.
    EXPECT_FALSE(Settings.SetInteger("", 99, 1)); // never adds
    EXPECT_EQ(Settings.Count(), 4);
    EXPECT_TRUE(Settings.SetString("Other/C", -1, "y"));
    EXPECT_EQ(Settings.StringValue("", 3), "y");
    EXPECT_TRUE(Settings.SetEnum("", 4, 2));
    EXPECT_EQ(Settings.Setting(4)->Value, "c");
    EXPECT_EQ(Settings.EnumValue("", 4), 2);
    // Index 3 is past "a,b,c", so the call is refused and the earlier "c" stays.
    EXPECT_FALSE(Settings.SetEnum("", 4, 3));
    EXPECT_EQ(Settings.Setting(4)->Value, "c");
    // Setting 1 was registered as an integer, yet the setters for other types accept it and
    // replace its text.
    EXPECT_TRUE(Settings.SetColor("", 1, UiKit::clGray));
    EXPECT_EQ(Settings.Setting(1)->Value, "clGray");
    EXPECT_TRUE(Settings.SetBoolean("", 1, false));
    EXPECT_EQ(Settings.Setting(1)->Value, "NO");
    EXPECT_TRUE(Settings.SetFloat("", 1, 0.5));
    EXPECT_EQ(Settings.Setting(1)->Value, "0.5");
    EXPECT_TRUE(Errors.empty());
    EXPECT_FALSE(Settings.SetInteger("", -1, 1));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(ErrorIds[0], -1);
    // rfind with start 0 returns 0 only if the message begins with this text, so its ending is
    // left open.
    EXPECT_EQ(Errors[0].rfind("Error in SetSetting method: No setting name and no setting ID are available.", 0), 0u);

    // The result is the setting's ID, or -1 when no name matches exactly, case included.
    EXPECT_EQ(Settings.FindSetting("Group/B"), 2);
    EXPECT_EQ(Settings.FindSetting("group/B"), -1);
    EXPECT_TRUE(Settings.SettingExists("Other/C"));
    EXPECT_EQ(Settings.GroupCount("Group"), 3);
    // The group is searched for anywhere in the name: "roup/" finds the same three settings as
    // "Group".
    EXPECT_EQ(Settings.GroupCount("roup/"), 3);
    EXPECT_FALSE(Settings.GroupExists("None"));
    Settings.SetInteger("", 1, 21);
    // Settings 1 and 2 now both hold 21. The answer is the name without its group, and an empty
    // string means no match.
    EXPECT_EQ(Settings.FindIntegerValue("Group", 21), "A"); // first in key order
    EXPECT_EQ(Settings.FindIntegerValue("Group", 22), "");
    EXPECT_EQ(Settings.FindStringValue("Other", "y"), "C");
    EXPECT_EQ(Settings.FindStringValue("Group", "y"), "");
}

TEST_F(CUISettingsTest, SavingRules) {
    const std::string path = Dir.File("Saved.ini");
    Settings.SetFileName(path);
    EXPECT_EQ(Settings.FileName(), "Saved.ini");
    EXPECT_EQ(Settings.Directory(), Dir.Path().string() + "/");
    Settings.GetIntegerValue("Default/BackDef/Disabled/Pen/Style", 1, 5,
                             "Pen Style of the Background for a Disabled Control.", 0);
    Settings.GetStringValue("NoId", 0, "v", "zero", 0);
    // A missing file is always written, even unmodified.
    EXPECT_FALSE(Settings.Modified());
    EXPECT_TRUE(Settings.SaveConfig());
    // Lines come out in ID order, not in order of registration: ID 0 precedes 1.
    EXPECT_EQ(ReadAll(path), "NoId:Type=String|Value=v|Descr=zero|Flags=1\r\n"
                             "Default/BackDef/Disabled/Pen/Style:ID=1|Type=Integer|Value=5|Descr=Pen Style of the "
                             "Background for a Disabled Control.|Flags=1\r\n");
    // An existing file while unmodified: nothing written.
    WriteAll(path, "changed outside\r\n");
    // False here means there was nothing to save, and the text written from outside survives.
    EXPECT_FALSE(Settings.SaveConfig());
    EXPECT_EQ(ReadAll(path), "changed outside\r\n");
    Settings.SetInteger("", 1, 6);
    // The change makes the settings modified, so the whole file is replaced, outside text
    // included.
    EXPECT_TRUE(Settings.SaveConfig());
    EXPECT_TRUE(Settings.Modified()); // saving leaves it
    // Read back: the ID-less line comes back with ID 0.
    TTntCUISettings again;
    // A second object holds nothing in memory, so what it answers must come from the file.
    again.SetFileName(path);
    ASSERT_TRUE(again.LoadConfig());
    EXPECT_EQ(again.Setting(0)->Name, "NoId");
    EXPECT_EQ(again.IntegerValue("", 1), 6);
    // A read-only file is refused with its message.
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(Settings.SaveConfig());
    ASSERT_FALSE(Errors.empty());
    // The mode is put back afterwards because the AutoSave step at the end writes this same file.
    EXPECT_EQ(Errors.back(), "Can not save the settings to file <" + path + "> because it is read-only.");
    ::chmod(path.c_str(), 0644);
    // Empty file name.
    Settings.SetFileName("");
    EXPECT_FALSE(Settings.SaveConfig());
    EXPECT_EQ(Errors.back(), "Please specify a filename. The current filename is empty.");
    // Designing: nothing, no report.
    const auto n = Errors.size();
    // A valid name has to return first, since an empty one would be refused with a report of its
    // own.
    Settings.SetFileName(path);
    Settings.SetDesigning(true);
    EXPECT_FALSE(Settings.SaveConfig());
    EXPECT_EQ(Errors.size(), n);
    // Must be off again before the last step, as saving does nothing while it is on.
    Settings.SetDesigning(false);
    // AutoSave: Close saves first.
    Settings.SetInteger("", 1, 7);
    Settings.SetAutoSave(true);
    Settings.Close();
    EXPECT_NE(ReadAll(path).find("Value=7|"), std::string::npos);
    EXPECT_EQ(Settings.Count(), 0);
}

TEST_F(CUISettingsTest, MissingFileAndProgramFolder) {
    Settings.GetIntegerValue("Kept", 1, 3, "d", 0);
    const std::string path = Dir.File("absent.ini");
    Settings.SetFileName(path);
    // The failed load is reported with ID 0, since no single setting is concerned, and the
    // registered defaults stay usable.
    EXPECT_FALSE(Settings.LoadConfig());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0],
              "TTntCUISettings.LoadConfig: Did not find file <" + path + ">. Start application with default values.");
    EXPECT_EQ(ErrorIds[0], 0);
    EXPECT_EQ(Settings.IntegerValue("", 1), 3);
    EXPECT_FALSE(Settings.Opened());
    // A directory where the file should be cannot be read.
    std::filesystem::create_directory(Dir.File("dir.ini"));
    Settings.SetFileName(Dir.File("dir.ini"));
    EXPECT_FALSE(Settings.Open());
    // Without a directory the file is looked for in the program's folder.
    TTntCUISettings local;
    // An empty handler keeps the expected error away from the form host.
    local.OnError = [](Rtl::TObject*, const std::string&, int) {};
    local.SetFileName("CUIScheme-not-there.ini");
    EXPECT_EQ(local.Directory(), "");
    local.LoadConfig();
    // The folder is filled in by loading, not by SetFileName, and gains a slash only if it lacks
    // one.
    EXPECT_EQ(local.Directory(), Rtl::ProgramFolder() + (Rtl::ProgramFolder().ends_with('/') ? "" : "/"));
}

TEST_F(CUISettingsTest, ErrorsWithoutHandlerGoToTheFormHost) {
    // Declared before its registration, so the host is still alive when the registration ends.
    TRecordingHost host;
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    TTntCUISettings plain;
    plain.IntegerValue("Lost", 17);
    ASSERT_EQ(host.Messages.size(), 1u);
    // Without a handler the message is wrapped together with the ID, which a handler would get as
    // a separate argument.
    EXPECT_EQ(host.Messages[0], "Error: <The setting <Lost> needs at least an ID and Description.> on setting <17>.");
    EXPECT_EQ(host.Types[0], BaseRuntime::QblForms::TMsgDlgType::Error);
    EXPECT_EQ(host.Buttons[0], BaseRuntime::QblForms::mbOK);
}

TEST_F(CUISettingsTest, SharedInstanceCountsReferences) {
    // The count is shared by the whole process, so the test is meaningful only if no reference is
    // held at the start.
    ASSERT_EQ(TCUISingleTonSettings::RefCount(), 0);
    TCUISingleTonSettings* first = TCUISingleTonSettings::Create();
    first->SetAutoSave(true);
    first->GetIntegerValue("Shared", 1, 5, "d", 0);
    TCUISingleTonSettings* second = TCUISingleTonSettings::Create();
    EXPECT_EQ(first, second);
    EXPECT_EQ(TCUISingleTonSettings::RefCount(), 2);
    EXPECT_FALSE(second->AutoSave()); // each creation runs the constructor's defaults again
    second->Release();
    EXPECT_EQ(TCUISingleTonSettings::RefCount(), 1);
    // One of two references is gone, and the settings survive.
    EXPECT_EQ(first->Count(), 1);
    // The last release saves with AutoSave on.
    const std::string path = Dir.File("Shared.ini");
    first->SetFileName(path);
    // Needed again because the second Create switched AutoSave off; otherwise the last release
    // would not save.
    first->SetAutoSave(true);
    first->Release();
    EXPECT_EQ(TCUISingleTonSettings::RefCount(), 0);
    EXPECT_NE(ReadAll(path).find("Shared:ID=1|Type=Integer|Value=5|"), std::string::npos);
    TCUISingleTonSettings* fresh = TCUISingleTonSettings::Create();
    // The last release ended the old instance, so the next Create starts empty.
    EXPECT_EQ(fresh->Count(), 0);
    fresh->Release();
}
