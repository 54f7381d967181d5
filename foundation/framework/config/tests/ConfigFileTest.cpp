/*
 * Checks the text form of the configuration tree: what the writer puts out, what the reader makes
 * of it, and what happens when either one refuses. The common pattern is to build or load a tree,
 * write it with SaveText, read it back with LoadText and compare through Dump, which turns a tree
 * into plain text so that one comparison covers names, values, comments and duplicates modes.
 * Further tests fill trees from ini files, the settings store and the object stream form.
 * Configurations are finalized by the tests themselves, and Dump needs one that still has its
 * root.
 */
#include "foundation/framework/config/uVodConfig.h"

#include "foundation/base/streams/QblMSXMLFiler.h"
#include "foundation/framework/xml/uSAXParser.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

using Folder = Intf<IVodConfigFolder>;

// The data folder is found beside this source file through __FILE__, so the sources have to be in
// place at run time.
std::string DataPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

// Binary mode keeps the CR LF pairs that the byte comparisons rely on. A file that cannot be
// opened yields an empty string, not an error.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

Intf<TVodConfiguration> NewConfiguration() { return Intf<TVodConfiguration>(Rtl::New<TVodConfiguration>()); }

// The position check pins a rule of SaveToStream: the stream comes back rewound, so a caller can
// read it at once.
std::string SaveText(IVodConfiguration* c) {
    Rtl::TStringStream stream;
    c->SaveToStream(&stream);
    EXPECT_EQ(stream.Position(), 0);
    return stream.DataString();
}

Intf<TVodConfiguration> LoadText(const std::string& text) {
    auto c = NewConfiguration();
    Rtl::TStringStream stream(text);
    c->LoadFromStream(&stream);
    return c;
}

// The tree as text, one line per folder, value and comment.
void Dump(IVodConfigFolder* f, std::string& out, int depth = 0) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + "[" + f->GetName() + "]";
    // dupAccept is left out, so a folder line without a mode in an expected tree stands for
    // dupAccept.
    if (f->GetDuplicates() != Rtl::dupAccept) out += " " + uVodConfig::DuplicatesName(f->GetDuplicates());
    if (!f->GetComment().empty()) out += " #" + f->GetComment();
    out += "\n";
    for (int i = 0; i < f->GetValueCount(); ++i) {
        out += indent + "  " + f->GetValueItems(i);
        if (!f->GetComments(i).empty()) out += " #" + f->GetComments(i);
        out += "\n";
    }
    for (int i = 0; i < f->GetFolderCount(); ++i) Dump(f->GetFolders(i).get(), out, depth + 1);
    // The orphan comment comes last because it stands at the end of its folder in the file too;
    // the double mark keeps it apart from a folder's or value's own comment.
    if (!f->GetOrphanComment().empty()) out += indent + "  ##" + f->GetOrphanComment() + "\n";
}

std::string Dump(IVodConfiguration* c) {
    std::string out;
    Dump(c->GetRoot().get(), out);
    return out;
}

// Returns the error text, or an empty string when nothing is thrown, so an expected message fails
// the test if the call succeeds. ESAXException is read through GetMessage, other Rtl exceptions
// through what(); exceptions of other types go on to the test.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const ESAXException& e) {
        return e.GetMessage();
    } catch (const Rtl::Exception& e) {
        return e.what();
    }
    return {};
}

struct TChangeLog {
    int Count = 0;
    void OnChanged(Rtl::IInterface*) { ++Count; }
};

} // namespace

// ---- Writing and reading, golden files

TEST(ConfigFile, ANewConfigurationIsThreeLines) {
    auto c = NewConfiguration();
    // An empty root carries Folder="True" like any other empty folder, although the reader takes
    // the document element as the root whatever its form.
    EXPECT_EQ(SaveText(c.get()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Configuration File -->\r\n<Root Folder=\"True\" />\r\n");
    c->Finalize();
}

// Puts the two empty forms side by side: Gamma is a value without text and Delta a folder without
// content, and both have to come back as what they were.
TEST(ConfigFile, TheExampleOfTheFormatIsWrittenByteForByteAndReadBack) {
    auto c = NewConfiguration();
    Folder root = c->GetRoot();
    root->AddValue("Alpha", "1 & 2");
    root->SetCommentByName("Alpha", "first value");
    root->CreateFolder("Beta")->AddValue("Gamma", "");
    root->CreateFolder("Delta");
    EXPECT_TRUE(TnTest::MatchesGolden(SaveText(c.get()), DataPath("example.sxc")));
    const std::string golden = ReadFile(DataPath("example.sxc"));
    auto back = LoadText(golden);
    EXPECT_EQ(Dump(back.get()), Dump(c.get()));
    EXPECT_EQ(Dump(back.get()), "[Root]\n  Alpha=1 & 2 #first value\n  [Beta]\n    Gamma=\n  [Delta]\n");
    c->Finalize();
    back->Finalize();
}

TEST(ConfigFile, TheOperationSoftwaresFileReadsIntoItsTreeAndWritesBackByteForByte) {
    auto c = NewConfiguration();
    c->LoadFromFile(DataPath("Thermion7.sxc"));
    EXPECT_EQ(Dump(c.get()),
              "[VKT1] #Thermion 7 operation software: the framework's services and their settings\n"
              "  [Startup]\n"
              "    SplashScreen=$(Packages)\\VKTSplash.bpl #the splash package shown while the services load\n"
              "    EventLogFile=$(Data)\\VKT1_Eventlog.xml\n"
              "    [EnvVars]\n"
              "      Packages=$(Nelko)\n"
              "      Data=$(Nelko)\\..\\Data\n"
              "      Reports=$(Data)\\Reports\n"
              "      Kits=$(Data)\\Kits\n"
              "  [Services] dupError\n"
              "    Publisher=$(Packages)\\BaseRuntime.bpl #in load order; the publisher is loaded first wherever it "
              "stands\n"
              "    Configuration=$(Packages)\\BaseRuntime.bpl\n"
              "    Persistence_Manager=$(Packages)\\BaseStore.bpl\n"
              "    KORAL_Experiment_Model=$(Packages)\\BaseModel.bpl\n"
              "    MatLab_Service=$(Packages)\\MathBridge.bpl\n"
              "    VKT_Port_Service=$(Packages)\\DeviceModel.bpl\n"
              "    Analysis_Service=$(Packages)\\AnalysisModel.bpl\n"
              "  [KORAL_Experiment_Model]\n"
              "    TemplateFolder=$(Data)\\Templates\n"
              "    AutoBackup=True #one backup per save, three kept\n"
              "    BackupCount=3\n"
              "    Description=\n"
              "    Volume=25 \xC2\xB5l at 95 \xC2\xB0" "C & <hold>\n"
              "    Operator=J\xC3\xBCrgen \"Lab 2\"\n"
              "    Notes=Checked before every run:\r\nlid closed & plate sealed\n"
              "    [Columns]\n"
              "    [Summaries] dupIgnore\n"
              "      StyleSheet=$(Reports)\\Summary.xsl\n"
              "    ##the model reads nothing below this line\n"
              "  [VKT_Port_Service]\n"
              "    [Ports]\n"
              "      Port1=IPAddress=192.168.0.10\n"
              "      Port2=IPAddress=localhost\n");
    // A path with a leading delimiter starts below the root, so the root's name VKT1 is not part
    // of it. The $(Data) reference comes back as text, not expanded.
    EXPECT_EQ(c->GetRoot()->GetValueByPath("\\Startup\\EnvVars\\Reports"), "$(Data)\\Reports");
    EXPECT_EQ(SaveText(c.get()), ReadFile(DataPath("Thermion7.sxc")));
    // And once more through a file.
    TnTest::TempFolder temp;
    c->SaveToFile(temp.File("copy.sxc"));
    EXPECT_EQ(ReadFile(temp.File("copy.sxc")), ReadFile(DataPath("Thermion7.sxc")));
    c->Finalize();
}

TEST(ConfigFile, ValueTextsAreEscapedAndReadBackUnchanged) {
    // Value goes into the tree, Line is the element expected in the file, and ReadBack is what a
    // load makes of it. ReadBack differs from Value for blanks alone and for bytes that are not
    // UTF-8.
    struct Case {
        std::string Value;
        std::string Line;
        std::string ReadBack;
    };
    // The tilde and the tested codes from 80 to FF become references: C3 A4 is U+00E4 and is
    // written &#xE4;. A CR LF switches the text to CDATA, where "a]]>b" is split after "]]" into
    // two sections, since "]]>" would end the first. Bytes that are not UTF-8 are taken as
    // Windows-1252: a lone 80 becomes the euro sign, while C2 80 is valid UTF-8 for U+0080.
    const Case cases[] = {
        {"1 & 2", "\t<V>1 &amp; 2</V>", "1 & 2"},
        {"a~b", "\t<V>a&#x7E;b</V>", "a~b"},
        {"\xC3\xA4", "\t<V>&#xE4;</V>", "\xC3\xA4"},
        {"<\"'>", "\t<V>&lt;&quot;&apos;&gt;</V>", "<\"'>"},
        {"tab\there", "\t<V>tab\there</V>", "tab\there"},
        {std::string("bell\x07", 5), "\t<V>bell&#x07;</V>", std::string("bell\x07", 5)},
        {"\xE2\x82\xAC 5", "\t<V>\xE2\x82\xAC 5</V>", "\xE2\x82\xAC 5"}, // beyond code 255: as it is
        {"\xC2\x80", "\t<V>&#x80;</V>", "\xC2\x80"},
        {"line\r\nbreak", "\t<V><![CDATA[line\r\nbreak]]></V>", "line\r\nbreak"},
        {"a]]>b\r\nc", "\t<V><![CDATA[a]]]]><![CDATA[>b\r\nc]]></V>", "a]]>b\r\nc"},
        {"  ", "\t<V>  </V>", ""},
        {"", "\t<V />", ""},
        {"lf\nonly", "\t<V>lf\nonly</V>", "lf\nonly"},
        {"\xE4 not UTF-8", "\t<V>&#xE4; not UTF-8</V>", "\xC3\xA4 not UTF-8"},
        {"\x80", "\t<V>\xE2\x82\xAC</V>", "\xE2\x82\xAC"},
    };
    for (const Case& t : cases) {
        auto c = NewConfiguration();
        c->GetRoot()->AddValue("V", t.Value);
        const std::string text = SaveText(c.get());
        // The line breaks on both sides make the search match the whole line, so wrong indentation
        // or anything after the closing tag fails too.
        EXPECT_NE(text.find("\r\n" + t.Line + "\r\n"), std::string::npos) << t.Line << "\n" << text;
        auto back = LoadText(text);
        EXPECT_EQ(back->GetRoot()->GetValueByName("V"), t.ReadBack) << t.Line;
        EXPECT_EQ(back->GetRoot()->GetValueCount(), 1);
        EXPECT_EQ(back->GetRoot()->GetFolderCount(), 0) << "an empty value is no folder";
        c->Finalize();
        back->Finalize();
    }
}

TEST(ConfigFile, CommentsFoldersAndModesSurviveTheFile) {
    auto c = NewConfiguration();
    Folder root = c->GetRoot();
    root->SetComment("root\r\nin two lines");
    root->SetDuplicates(Rtl::dupIgnore);
    Folder a = root->CreateFolder("A");
    a->SetComment("about A");
    a->SetDuplicates(Rtl::dupError);
    a->AddValue("x", "1");
    a->SetCommentByName("x", "about x");
    a->SetOrphanComment("orphan of A");
    Folder empty = root->CreateFolder("Empty");
    empty->SetDuplicates(Rtl::dupIgnore);
    // A folder without values or subfolders is written as a single empty element, which has no
    // inside where the orphan comment could stand.
    empty->SetOrphanComment("lost: the folder has nothing else");
    Folder onlyOrphan = root->CreateFolder("OnlyOrphan");
    onlyOrphan->SetOrphanComment("lost too");
    root->SetOrphanComment("end of root");
    const std::string text = SaveText(c.get());
    // A comment stands before the element it belongs to, the orphan comment just before the
    // closing tag. That position alone tells them apart when the file is read.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Configuration File -->\r\n"
                    "<!--root\r\nin two lines-->\r\n"
                    "<Root Duplicates=\"dupIgnore\">\r\n"
                    "\t<!--about A-->\r\n"
                    "\t<A Duplicates=\"dupError\">\r\n"
                    "\t\t<!--about x-->\r\n"
                    "\t\t<x>1</x>\r\n"
                    "\t\t<!--orphan of A-->\r\n"
                    "\t</A>\r\n"
                    "\t<Empty Folder=\"True\" Duplicates=\"dupIgnore\" />\r\n"
                    "\t<OnlyOrphan Folder=\"True\" />\r\n"
                    "\t<!--end of root-->\r\n"
                    "</Root>\r\n");
    auto back = LoadText(text);
    EXPECT_EQ(Dump(back.get()), "[Root] dupIgnore #root\r\nin two lines\n"
                                "  [A] dupError #about A\n"
                                "    x=1 #about x\n"
                                "    ##orphan of A\n"
                                "  [Empty] dupIgnore\n"
                                "  [OnlyOrphan]\n"
                                "  ##end of root\n");
    c->Finalize();
    back->Finalize();
}

TEST(ConfigFile, ReadingFollowsTheFormsRules) {
    struct Case {
        const char* Name;
        const char* Text;
        const char* Tree;
    };
    // Several rules meet in these rows. Marker comments match in any case, while Folder="true" in
    // small letters makes no folder, so X becomes an empty value. An element with text is a value
    // even with Folder="True". Comments waiting for an element are joined with CR LF, the Comment
    // attribute last. An empty element for a value already present neither clears the value nor
    // uses up the waiting comment, so A stays 1 and c goes to B.
    const Case cases[] = {
        {"marker comments attach to nothing",
         "<!-- configuration file --><Root><!--(EMPTY FOLDER)--><A>1</A></Root>", "[Root]\n  A=1\n"},
        {"the comment before the root", "<!--top--><Root><A>1</A></Root>", "[Root] #top\n  A=1\n"},
        {"a second value of a name overwrites", "<Root><A>1</A><A>2</A></Root>", "[Root]\n  A=2\n"},
        {"empty folders", "<Root><X Folder=\"True\"/><Y><!--(Empty Folder)--></Y></Root>", "[Root]\n  [X]\n  [Y]\n"},
        {"empty values", "<Root><X Folder=\"true\"/><Y/><Z Folder=\"True\">t</Z></Root>", "[Root]\n  X=\n  Y=\n  Z=t\n"},
        {"comments and the Comment attribute join",
         "<Root><!--one--><!--two--><A Comment=\"three\">v</A></Root>", "[Root]\n  A=v #one\r\ntwo\r\nthree\n"},
        {"a folder's Comment attribute", "<Root><!--c--><F Comment=\"attr\"><v>1</v></F></Root>",
         "[Root]\n  [F] #c\r\nattr\n    v=1\n"},
        {"an empty value element with a Comment attribute", "<Root><!--c--><A Comment=\"x\"/></Root>",
         "[Root]\n  A= #c\r\nx\n"},
        {"an empty value present already keeps the pending comment",
         "<Root><A>1</A><!--c--><A/><B>2</B></Root>", "[Root]\n  A=1\n  B=2 #c\n"},
        {"a comment after a value's text is an orphan", "<Root><A>1<!--after--></A><B>2</B></Root>",
         "[Root]\n  A=1\n  B=2\n  ##after\n"},
        {"value text keeps its blanks", "<Root><A> 1 </A></Root>", "[Root]\n  A= 1 \n"},
        {"CDATA text", "<Root><A><![CDATA[<x>]]></A></Root>", "[Root]\n  A=<x>\n"},
        {"instructions and document types are passed over",
         "<?xml version=\"1.0\"?><!DOCTYPE Root><?pi x?><Root><?pi?><A>1</A></Root>", "[Root]\n  A=1\n"},
        {"an unknown duplicates mode changes nothing", "<Root Duplicates=\"dupNone\"><A>1</A></Root>",
         "[Root]\n  A=1\n"},
        {"duplicates modes by name in any case", "<Root Duplicates=\"DUPERROR\"><A>1</A></Root>",
         "[Root] dupError\n  A=1\n"},
        {"the document element is the root whatever its form", "<Cfg/>", "[Cfg]\n"},
        {"text directly in a folder belongs to nothing", "<Root>stray<A>1</A></Root>", "[Root]\n  A=1\n"},
        {"an empty document", "", "[Root]\n"},
    };
    for (const Case& t : cases) {
        auto c = LoadText(t.Text);
        EXPECT_EQ(Dump(c.get()), t.Tree) << t.Name;
        c->Finalize();
    }
}

TEST(ConfigFile, SameNamedFoldersFollowTheParentsMode) {
    // The second A has its own comment and value, so the three loads show what becomes of both:
    // dupAccept keeps them, dupIgnore drops the second folder together with its comment, and
    // dupError stops at it.
    const std::string body = "<A><v>1</v></A><!--c--><A><v>2</v></A></Root>";
    auto accept = LoadText("<Root>" + body);
    EXPECT_EQ(Dump(accept.get()), "[Root]\n  [A]\n    v=1\n  [A] #c\n    v=2\n");
    auto ignore = LoadText("<Root Duplicates=\"dupIgnore\">" + body);
    EXPECT_EQ(Dump(ignore.get()), "[Root] dupIgnore\n  [A]\n    v=1\n");
    auto error = NewConfiguration();
    TChangeLog log;
    error->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Count = 0;
    Rtl::TStringStream stream("<Root Duplicates=\"dupError\">" + body);
    // Parse errors in the next test leave the old tree alone. This error comes while the new tree
    // is being filled, so the part read before the second A remains.
    EXPECT_EQ(Message([&] { error->LoadFromStream(&stream); }),
              "A folder named \"A\" already exists in the configuration!");
    EXPECT_EQ(Dump(error.get()), "[Root] dupError\n  [A]\n    v=1\n"); // what was loaded so far
    EXPECT_EQ(log.Count, 1);                                          // the update was closed
    accept->Finalize();
    ignore->Finalize();
    error->Finalize();
}

TEST(ConfigFile, LoadingAndSavingFilesAndTheirErrors) {
    TnTest::TempFolder temp;
    auto c = NewConfiguration();
    c->GetRoot()->AddValue("kept", "1");
    EXPECT_EQ(Message([&] { c->LoadFromFile(temp.File("missing.sxc")); }),
              "Unable to find the configuration file (" + temp.File("missing.sxc") + ")");
    WriteFile(temp.File("bad.sxc"), "<Root>\r\n\t<A>1</B>\r\n</Root>\r\n");
    try {
        c->LoadFromFile(temp.File("bad.sxc"));
        ADD_FAILURE();
    } catch (const ESAXParseException& e) {
        EXPECT_EQ(e.GetMessage(), "XML parse error in " + temp.File("bad.sxc") +
                                      ": \r\nMismatched closing tag: \"B\" - should be Root/A\r\nLine: 2 Column: 9");
        EXPECT_EQ(e.LineNumber, 2);
        EXPECT_EQ(e.SystemId, temp.File("bad.sxc"));
    }
    // A stream gets the parser's error as it is.
    Rtl::TStringStream bad("<Root><A>1</B></Root>");
    EXPECT_EQ(Message([&] { c->LoadFromStream(&bad); }),
              "Mismatched closing tag: \"B\" - should be Root/A\r\nLine: 1 Column: 14");
    // A bad character reference is a parse error with its place too.
    WriteFile(temp.File("ref.sxc"), "<Root><A>x &#zz; y</A></Root>");
    // The column points at the semicolon: the two tags take 9 characters, and the reference runs
    // from 12 to 16.
    EXPECT_EQ(Message([&] { c->LoadFromFile(temp.File("ref.sxc")); }),
              "XML parse error in " + temp.File("ref.sxc") +
                  ": \r\nInvalid character encoding encountered.\r\nLine: 1 Column: 16");
    EXPECT_EQ(c->GetRoot()->GetValueByName("kept"), "1"); // untouched by every failed load
    EXPECT_THROW(c->LoadFromFile(temp.Path().string()), EQblConfiguration);

    // Saving replaces the file only when the new one is complete.
    c->SaveToFile(temp.File("saved.sxc"));
    auto back = NewConfiguration();
    back->LoadFromFile(temp.File("saved.sxc"));
    EXPECT_EQ(back->GetRoot()->GetValueByName("kept"), "1");
    // A name with a blank cannot become an element name, so the save has to fail. The file is then
    // compared with back, which was loaded from the earlier save and lacks the new value; SaveText
    // on c would throw as well.
    c->GetRoot()->AddValue("bad name", "x");
    EXPECT_EQ(Message([&] { c->SaveToFile(temp.File("saved.sxc")); }),
              "Unable to save the configuration: \"bad name\" cannot be written as a name");
    EXPECT_EQ(ReadFile(temp.File("saved.sxc")), SaveText(back.get()));
    // The new text goes to a file named after the target with ".tmp" and the process id; a failed
    // save must not leave it behind.
    EXPECT_FALSE(std::filesystem::exists(temp.File("saved.sxc") + ".tmp" + std::to_string(::getpid())));
    EXPECT_THROW(c->SaveToFile(temp.File("no/such/folder/x.sxc")), Rtl::EFCreateError);
    c->Finalize();
    back->Finalize();
}

TEST(ConfigFile, AReadOnlyFileIsMadeWritableAndSaved) {
    TnTest::TempFolder temp;
    const std::string name = temp.File("ro.sxc");
    WriteFile(name, "old");
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    auto c = NewConfiguration();
    EXPECT_FALSE(c->GetSaveReadOnlyFiles()); // not consulted
    c->SaveToFile(name);
    EXPECT_EQ(ReadFile(name), SaveText(c.get()));
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    // Only the owner's write bit is added: 0444 plus 0200 gives 0644, and group and others can
    // still only read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A file whose permissions cannot be changed stays as it is.
    if (std::filesystem::exists("/proc/self/status")) {
        try {
            c->SaveToFile("/proc/self/status");
            ADD_FAILURE();
        } catch (const EReadOnlyConfig& e) {
            EXPECT_STREQ(e.what(), "Unable to save \"/proc/self/status\". The file is read-only and could not be made "
                                   "writable!");
        } catch (const Rtl::Exception&) {
            // A system that lets the permissions change refuses the write instead.
        }
    }
    c->Finalize();
}

TEST(ConfigFile, SavingFollowsSymbolicLinksAndKeepsPermissions) {
    TnTest::TempFolder temp;
    WriteFile(temp.File("real.sxc"), "old");
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so the last
    // check shows that the mode was carried over.
    ASSERT_EQ(::chmod(temp.File("real.sxc").c_str(), 0640), 0);
    std::filesystem::create_symlink(temp.File("real.sxc"), temp.File("link.sxc"));
    auto c = NewConfiguration();
    c->SaveToFile(temp.File("link.sxc"));
    // Putting a new file under the link's own name would turn the link into a plain file and leave
    // real.sxc with its old text; these two checks rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(temp.File("link.sxc")));
    EXPECT_EQ(ReadFile(temp.File("real.sxc")), SaveText(c.get()));
    struct stat st {};
    ASSERT_EQ(::stat(temp.File("real.sxc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    c->Finalize();
}

TEST(ConfigFile, NamesAndCommentsTheFormatCannotHold) {
    // Written as a tag, such names would be misread as markup: a blank ends the name, a slash
    // closes the element, and ? and ! open instructions and declarations.
    for (const std::string& bad : {std::string(""), std::string("a b"), std::string("a/b"), std::string("a<b"),
                                   std::string("?x"), std::string("!x"), std::string("a=b"), std::string("a&b")}) {
        auto c = NewConfiguration();
        c->GetRoot()->CreateFolder(bad);
        // The stream holds text beforehand, so the check below shows that names are tested before
        // anything is written.
        Rtl::TStringStream stream("untouched");
        EXPECT_THROW(c->SaveToStream(&stream), EQblConfiguration) << bad;
        EXPECT_EQ(stream.DataString(), "untouched");
        c->Finalize();
    }
    auto c = NewConfiguration();
    c->GetRoot()->AddValue("v", "1");
    // Only the sequence that would end the comment is changed, by a blank before the bracket; the
    // plain double dash stays. The blank is not removed on reading, so the comment comes back
    // altered.
    c->GetRoot()->SetCommentByName("v", "a -- b --> c");
    const std::string text = SaveText(c.get());
    EXPECT_NE(text.find("<!--a -- b -- > c-->"), std::string::npos);
    auto back = LoadText(text);
    EXPECT_EQ(back->GetRoot()->GetCommentByName("v"), "a -- b -- > c");
    c->Finalize();
    // Ends next to each other, one of more dashes, and one at the very end each get their blank.
    for (const auto& [comment, written] : {std::pair<std::string, std::string>{"-->-->", "-- >-- >"},
                                           {"x--->y", "x--- >y"},
                                           {"end-->", "end-- >"}}) {
        // In x--->y the last two of the three dashes belong to the end mark, so the blank goes in
        // after the third.
        auto more = NewConfiguration();
        more->GetRoot()->AddValue("v", "1");
        more->GetRoot()->SetCommentByName("v", comment);
        EXPECT_NE(SaveText(more.get()).find("<!--" + written + "-->"), std::string::npos) << comment;
        more->Finalize();
    }
    back->Finalize();
}

// The 300 elements are opened and closed in balance, so the error can only come from the depth,
// which is limited to 256. The second text stays below that with 200.
TEST(ConfigFile, DeepFilesAreRefusedWithAClearError) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "<F>";
    for (int i = 0; i < 300; ++i) text += "</F>";
    auto c = NewConfiguration();
    Rtl::TStringStream stream(text);
    EXPECT_EQ(Message([&] { c->LoadFromStream(&stream); }), "The configuration nests folders deeper than 256 levels");
    c->Finalize();
    std::string ok;
    for (int i = 0; i < 200; ++i) ok += "<F>";
    ok += "<v>1</v>";
    for (int i = 0; i < 200; ++i) ok += "</F>";
    auto d = LoadText(ok);
    auto again = LoadText(SaveText(d.get()));
    EXPECT_EQ(Dump(again.get()), Dump(d.get()));
    again->Finalize();
    // The outermost F is the document element and so the root, which a path leaves out. Hence 199
    // steps for 200 levels, then v.
    EXPECT_EQ(d->GetRoot()->GetValueByPath(std::string("\\") + [] {
        std::string p;
        for (int i = 0; i < 199; ++i) p += "F\\";
        return p;
    }() + "v"), "1");
    d->Finalize();
}

TEST(ConfigFile, LegacyFilesInTheWesternCodePageAreRead) {
    auto c = NewConfiguration();
    c->LoadFromFile(DataPath("legacy-cp1252.sxc"));
    // The euro sign tells Windows-1252 from Latin-1, where byte 80 is a control code. In memory
    // the texts are UTF-8, and saving writes the degree sign as a reference.
    EXPECT_EQ(c->GetRoot()->GetComment(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(c->GetRoot()->GetValueByName("Unit"), "\xC2\xB0" "C");
    EXPECT_NE(SaveText(c.get()).find("<Unit>&#xB0;C</Unit>"), std::string::npos);
    c->Finalize();
}

TEST(ConfigFile, StringListsCarryTheWholeFile) {
    auto c = NewConfiguration();
    c->LoadFromFile(DataPath("Thermion7.sxc"));
    Rtl::TStringList lines;
    c->SaveToStrings(&lines);
    // Entry 3 is the fourth line: the declaration, the marker comment and the root's comment come
    // before it.
    EXPECT_EQ(lines.Strings(3), "<VKT1>");
    auto back = NewConfiguration();
    // The Notes value spans two entries of the list, so equal trees also mean that its line break
    // is restored as CR LF.
    back->LoadFromStrings(&lines);
    EXPECT_EQ(Dump(back.get()), Dump(c.get()));
    c->Finalize();
    back->Finalize();
}

TEST(ConfigFile, LoadingReplacesTheTreeInOneUpdate) {
    auto c = NewConfiguration();
    // The held reference keeps the old root alive after the load, so the pointers compared below
    // cannot be equal through a reused address.
    Folder oldRoot = c->GetRoot();
    oldRoot->AddValue("old", "1");
    TChangeLog log;
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Count = 0;
    c->LoadFromFile(DataPath("example.sxc"));
    // A load adds many folders and values but gathers them into one update, so a listener hears of
    // it once.
    EXPECT_EQ(log.Count, 1);
    EXPECT_NE(c->GetRoot().get(), oldRoot.get());
    EXPECT_FALSE(oldRoot->GetOwner());
    EXPECT_EQ(c->GetRoot()->GetOwner().get(), static_cast<IVodConfiguration*>(c.get()));
    EXPECT_EQ(c->GetRoot()->GetActiveSubFolder().get(), c->GetRoot().get());
    c->Finalize();
}

// ---- Imports

TEST(ConfigImport, IniFilesBecomeAFolderPerSection) {
    auto c = NewConfiguration();
    c->GetRoot()->AddValue("old", "1");
    // The root takes the file's name without extension and blanks, and the value old is gone
    // because an import replaces the tree. Both Port lines are kept, whereas a value name repeated
    // in an XML file overwrites the first. A section without keys still becomes a folder.
    c->ImportIniFile(DataPath("Instrument Setup.ini"));
    EXPECT_EQ(Dump(c.get()), "[InstrumentSetup]\n"
                             "  [Controller]\n"
                             "    Address=192.168.0.10\n"
                             "    Port=5100\n"
                             "    Port=5101\n"
                             "    Timeout=3000\n"
                             "  [BlockHeater]\n"
                             "    RampRate=4.4\n"
                             "    Unit=\xC2\xB0" "C\n"
                             "  [Empty]\n");
    TnTest::TempFolder temp;
    // A missing ini file is no error, unlike a missing configuration file: the tree becomes an
    // empty root named after it.
    c->ImportIniFile(temp.File("Missing File.ini"));
    EXPECT_EQ(Dump(c.get()), "[MissingFile]\n");
    c->Finalize();
}

TEST(ConfigImport, SettingsStoreKeysBecomeFolders) {
    TnTest::TempFolder temp;
    // The current user's keys are kept in the temporary folder during this test, so the settings
    // of whoever runs it stay out of it.
    Settings::SetFolder(Settings::TRootKey::CurrentUser, temp.File("user"));
    {
        Settings::TSettingsStore s;
        ASSERT_TRUE(s.OpenKey("\\Software\\Maker\\Thermion", true));
        s.WriteString("Ignored", "values of the key itself are not imported");
        // Without a leading backslash a key opens below the current one, so Sub Key further down
        // lands inside Server. Logging is given by its full path and stands beside Server.
        ASSERT_TRUE(s.OpenKey("Server", true));
        s.WriteString("Host", "localhost");
        s.WriteInteger("Port", 3050);
        s.WriteExpandString("Data Folder", "$(HOME)\\data");
        s.WriteBinaryData("Key", std::vector<std::uint8_t>{0x0A, 0x1B, 0xFF});
        s.WriteBinaryData("Empty", std::vector<std::uint8_t>{});
        // The list is imported as raw bytes: 61 00 for a, 62 00 for b, and one more 00 that ends
        // the list.
        s.WriteMultiString("Lines", {"a", "b"});
        s.WriteString("with\\backslash", "x");
        ASSERT_TRUE(s.OpenKey("Sub Key", true));
        s.WriteBool("On", true);
        ASSERT_TRUE(s.OpenKey("\\Software\\Maker\\Thermion\\Logging", true));
    }
    auto c = NewConfiguration();
    // Names lose their blanks, so Sub Key becomes SubKey, and backslashes turn into dots, which
    // also makes the root's name out of the key's path.
    c->ImportRegistry(Settings::HKEY_CURRENT_USER, "Software\\Maker\\Thermion");
    EXPECT_EQ(Dump(c.get()), "[Software.Maker.Thermion]\n"
                             "  [Server]\n"
                             "    Host=localhost\n"
                             "    Port=3050\n"
                             "    DataFolder=$(HOME)\\data\n"
                             "    Key=0A 1B FF\n"
                             "    Empty=\n"
                             "    Lines=61 00 62 00 00\n"
                             "    with.backslash=x\n"
                             "    [SubKey]\n"
                             "      On=1\n"
                             "  [Logging]\n");
    c->ImportRegistry(Settings::HKEY_CURRENT_USER, "Software\\Missing");
    EXPECT_EQ(Dump(c.get()), "[Software.Missing]\n");
    c->ImportRegistry(Settings::HKEY_USERS, "Software\\Maker\\Thermion");
    EXPECT_EQ(Dump(c.get()), "[Software.Maker.Thermion]\n");
    Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    c->Finalize();
}

// ---- The object stream form

TEST(ConfigStream, ATreeStreamsAsAnObjectAndReadsBack) {
    auto c = NewConfiguration();
    c->LoadFromFile(DataPath("Thermion7.sxc"));
    // This differs from the default backslash, so finding it again after the load proves that it
    // was streamed.
    c->SetPathDelimiter("/");
    Intf<TMSXMLFiler> filer(Rtl::New<TMSXMLFiler>());
    filer->SetDocSignature("CFG");
    filer->SetDocVersion("1");
    filer->SetOptions(qsoNamedProperties);
    filer->SetUseDefaults(true);
    std::string text;
    ASSERT_TRUE(filer->SaveToString(text, static_cast<IQblStreamable*>(c.get())));
    EXPECT_NE(text.find("PathDelimiter"), std::string::npos);
    auto back = NewConfiguration();
    ASSERT_TRUE(filer->LoadFromString(text, static_cast<IQblStreamable*>(back.get()), nullptr));
    EXPECT_EQ(back->GetPathDelimiter(), "/");
    Folder root = back->GetRoot();
    EXPECT_EQ(root->GetName(), "VKT1");
    EXPECT_EQ(root->GetComment(), c->GetRoot()->GetComment());
    // Owner and parent have to lead into the receiving configuration and not the saved one, so
    // loading must set them anew.
    EXPECT_EQ(root->GetOwner().get(), static_cast<IVodConfiguration*>(back.get()));
    EXPECT_EQ(root->GetValueByPath("/Startup/EnvVars/Data"), "$(Nelko)\\..\\Data");
    Folder services = root->GetFolderByName("Services");
    EXPECT_EQ(services->GetParent().get(), root.get());
    EXPECT_EQ(services->GetOwner().get(), static_cast<IVodConfiguration*>(back.get()));
    EXPECT_EQ(services->GetValueCount(), 7);
    // Not part of this form: value comments, duplicates modes and orphan comments.
    EXPECT_EQ(services->GetCommentByName("Publisher"), "");
    EXPECT_EQ(services->GetDuplicates(), Rtl::dupAccept);
    EXPECT_EQ(root->GetFolderByName("KORAL_Experiment_Model")->GetOrphanComment(), "");
    // The value list streams as its text, one line per value: a value holding a line break comes back cut there,
    // its rest a line of its own.
    Folder model = root->GetFolderByName("KORAL_Experiment_Model");
    EXPECT_EQ(model->GetValueByName("Notes"), "Checked before every run:");
    // The rest follows directly behind Notes as an entry without a name, so the folder has one
    // entry more than in the source tree.
    EXPECT_EQ(model->GetValueItems(model->IndexOfValueName("Notes") + 1), "lid closed & plate sealed");
    c->Finalize();
    back->Finalize();
}
