// Batch export and import on a real store. Export: stored objects written by a file exporter of the test's own
// into a mirrored directory tree. Import: object files of a directory tree read by a file importer of the test's own
// (registered with the import/export registry) and stored through the persistence manager under a folder, on a
// Vantor4 daemon in the test's process.

#include "model/impBatchExporter.h"
#include "model/impBatchImporter.h"
#include "model/intDUDuvModel.h"
#include "model/intObjectConversionManager.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"

#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace BatchImportTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// A stored document of the test; "invalid" ones fail their consistency check, "old" ones ask for conversion.
class TBatchDoc : public TEMPersistent {
    TN_CLASS(TBatchDoc, TEMPersistent)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    // The one field that goes to the stream. A document read back from the store has its text, but
    // Invalid and Old are false again whatever they were when it was saved.
    std::string Text;
    // Held in memory and not streamed, so it affects the object the importer has just made, at the
    // moment it is validated before storing.
    bool Invalid = false;
    bool Old = false;
    // The message added here is what the import reports as the reason of the failed file, so the
    // tests compare it word for word, for example "Document Bad is inconsistent."
    bool ValidateConsistency(Rtl::TStrings* messages) override {
        if (!Invalid) return true;
        messages->Add("Document " + GetName() + " is inconsistent.");
        return false;
    }
    // The inherited part goes first, and LoadFromStream reads in the same order. Change both
    // together, or stored documents no longer read back.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Text, "Text");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Text = r->ReadString("Text", "");
    }
};
// Both registrars run during static initialisation, before a test starts. The second ties the id
// "BatchTestDoc" to the class, and that id is what CreateObject and FindObjectClass are given
// below.
const Rtl::TClassRegistrar RegisterDoc(TBatchDoc::StaticClass());
const TModelClassIdsRegistrar DocClassIds({{"BatchTestDoc", "Batch test document", "Other", &TBatchDoc::StaticClass()}});

// A stored object of another class, which a run that selects documents only leaves where it is.
class TBatchNote : public TEMPersistent {
    TN_CLASS(TBatchNote, TEMPersistent)
};
const Rtl::TClassRegistrar RegisterNote(TBatchNote::StaticClass());
const TModelClassIdsRegistrar NoteClassIds({{"BatchTestNote", "Batch test note", "Other", &TBatchNote::StaticClass()}});

// Gives null for an object without IVodRoot and for one of another class, so it also serves as the
// type test of the exporter and the converter. The pointer is borrowed: the local root reference
// ends with the call, so something else must hold the object while the pointer is used.
TBatchDoc* DocOf(Rtl::IInterface* object) {
    Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(object);
    return root ? dynamic_cast<TBatchDoc*>(root->GetObject()) : nullptr;
}

// Reads ".bdoc" files: one document a line, "name;text[;invalid|old]".
class TBatchDocImporter : public Rtl::TInterfacedObject, public IObjectImporter {
    TN_CLASS(TBatchDocImporter, Rtl::TInterfacedObject, IObjectImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Parses the whole file through ExecuteMulti and hands out the first document; a file without
    // documents gives null.
    Intf<Rtl::IInterface> Execute(const std::string& fileName) override {
        Intf<IQblInterfaceList> all = ExecuteMulti(fileName);
        return all->GetCount() ? all->GetInterfaces(0) : nullptr;
    }
    // Builds one document for each line that is not blank, in file order. "Bad;b;invalid" becomes
    // a document named Bad with text "b" and Invalid set. A file that cannot be opened yields no
    // lines and so an empty list, not an exception.
    Intf<IQblInterfaceList> ExecuteMulti(const std::string& fileName) override {
        Intf<IQblInterfaceList> list(Rtl::New<TQblInterfaceList>());
        std::ifstream in(fileName);
        std::string line;
        while (std::getline(in, line)) {
            // The test files end their lines with "\r\n", and getline removes just the "\n". With
            // the "\r" left on, "invalid\r" would not equal "invalid" and a blank line would count
            // as a document.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::vector<std::string> parts;
            std::stringstream split(line);
            // A line that is not empty gives at least one part, so parts[0] below exists; even ";"
            // yields one empty name. Text and flag may be absent and are checked by size: "Doc"
            // alone gives an empty text.
            for (std::string part; std::getline(split, part, ';');) parts.push_back(part);
            Intf<Rtl::IInterface> made = Schema()->CreateObject("BatchTestDoc", nullptr, parts[0]);
            TBatchDoc* doc = DocOf(made.get());
            doc->Text = parts.size() > 1 ? parts[1] : "";
            // The third field must match exactly, so a document is either invalid or old, not
            // both; another word there sets neither flag.
            doc->Invalid = parts.size() > 2 && parts[2] == "invalid";
            doc->Old = parts.size() > 2 && parts[2] == "old";
            list->AddInterface(made.get());
        }
        return list;
    }
    bool GetKeepUID() override { return false; }
    void SetKeepUID(bool) override {}
};
const Rtl::TClassRegistrar RegisterImporter(TBatchDocImporter::StaticClass());

// Converts "old" documents: a new document with the text marked, or none when Refuse is set.
struct TConverter {
    // Set by a test to leave conversion requests unanswered, which makes the import fail the file.
    bool Refuse = false;
    // Answers for documents of this test and leaves the article untouched for other objects. The
    // answer is the Old flag that the importer read from the file.
    void Query(IPubArticle* article) {
        if (auto q = Rtl::Supports<IConversionQuery>(article))
            if (TBatchDoc* doc = DocOf(q->GetQueryObject().get())) q->SetNeedsConversion(doc->Old);
    }
    // Setting a result is what signals success; returning early leaves the article without one.
    // The new document takes over the name, so it is stored under the same entry name, and its Old
    // flag is false, so it does not ask for conversion itself.
    void Needed(IPubArticle* article) {
        auto n = Rtl::Supports<IConversionNeeded>(article);
        TBatchDoc* source = n ? DocOf(n->GetSource().get()) : nullptr;
        if (!source || Refuse) return;
        Intf<Rtl::IInterface> made = Schema()->CreateObject("BatchTestDoc", nullptr, source->GetName());
        DocOf(made.get())->Text = source->Text + " (converted)";
        n->SetResult(made.get());
    }
};

// One call of a progress handler. File holds what the handler in force chose to store: the import
// fixture cuts it to the bare file name, the export fixture keeps the full object path.
struct TProgress {
    std::string File;
    bool Succeeded;
    std::string Reason;
};

class BatchImport : public ::testing::Test {
protected:
    void SetUp() override {
        // These are the names under which SetUp, here and in the derived export fixture, asks the
        // registry for its migrators. Both are started here because the two fixtures share this
        // store.
        Store.Start({"BatchImport", "BatchExport"});
        Store.LoginAs("admin");
        // A failed ASSERT ends SetUp and skips the test body, but TearDown still runs. That is why
        // TearDown checks Publisher and Registry before using them.
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Registry = Rtl::Supports<IImpExpRegistry>(Store.Framework.Manager->GetServiceByName("ImpExpRegistry"));
        ASSERT_TRUE(Registry);
        // The importer is named by its class name as text, and the extension is given without a
        // dot. TearDown unregisters it under the same first argument, "BatchTestDocs".
        Registry->RegisterFileImporter("BatchTestDocs", "TBatchDocImporter", {"bdoc"}, false);
        Importer = Rtl::Supports<IBatchImporter>(Registry->MigratorByName("BatchImport"));
        ASSERT_TRUE(Importer);
        Service = dynamic_cast<TEMBatchImporter*>(Importer.get());
        // The directory is cut off because it lies in a temporary place; the tests can then
        // compare plain names such as "deep.bdoc".
        Importer->SetOnProgress([this](const std::string& f, bool ok, const std::string& reason) {
            Progress.push_back({std::filesystem::path(f).filename().string(), ok, reason});
        });
        Work = Store.Folder("Data/Work");
        ASSERT_TRUE(Work);
        Target = Work->AddSubFolder("Imported", false, "");
        Dir = Store.Temp.File("in");
        std::filesystem::create_directories(Dir);
        // The handlers are bound to the address of the fixture's Converter, so they must be
        // unsubscribed before the fixture is destroyed. TearDown does so with the same topic,
        // subject and binding.
        Store.Publisher->Subscribe(AUT_CONVERSION_MGR, CONVERSION_QUERY, TArticleHandler::Bind<&TConverter::Query>(&Converter));
        Store.Publisher->Subscribe(AUT_CONVERSION_MGR, CONVERSION_NEEDED, TArticleHandler::Bind<&TConverter::Needed>(&Converter));
    }
    void TearDown() override {
        if (Store.Publisher) {
            Store.Publisher->Unsubscribe(AUT_CONVERSION_MGR, CONVERSION_QUERY, TArticleHandler::Bind<&TConverter::Query>(&Converter));
            Store.Publisher->Unsubscribe(AUT_CONVERSION_MGR, CONVERSION_NEEDED,
                                         TArticleHandler::Bind<&TConverter::Needed>(&Converter));
        }
        if (Registry) Registry->UnregisterFileImporter("BatchTestDocs");
        // The fixture's references into the store are dropped before Stop, so that none of them is
        // released after the store has been shut down.
        Target = nullptr;
        Work = nullptr;
        Importer = nullptr;
        Registry = nullptr;
        Store.Stop();
    }
    // Creates missing parent directories and replaces an existing file, which lets a test run the
    // same file again with new content. Binary mode keeps "\r\n" as written, and the temporary
    // stream is closed at the end of the statement.
    void Write(const std::string& relative, const std::string& text) {
        const auto path = std::filesystem::path(Dir) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Runs one import from Dir into whatever Target is at that moment; tests change the
    // destination by assigning Target. Progress is cleared first, so its indexes count the files
    // of this run. The returned list is the one the importer fills with objects it did not store.
    Intf<IQblInterfaceList> Run(TDuplicateFlag duplicates, bool recursive = true, bool convert = false,
                                std::vector<std::string> patterns = {"*.bdoc"}) {
        Progress.clear();
        Intf<IQblInterfaceList> unsaved;
        Importer->Execute(Dir, patterns, Target.get(), recursive, duplicates, convert, unsaved);
        return unsaved;
    }
    // Looks the entry up in the store and gives marker texts instead of failing, so that a check
    // shows what was found. "(none)" stands for a missing entry as well as a null folder; "(no
    // document)" means the entry holds another class.
    std::string TextOf(IFolder* folder, const std::string& name) {
        Intf<IObjectEntry> entry = folder ? folder->GetObjectEntryByName(name) : nullptr;
        if (!entry) return "(none)";
        TBatchDoc* doc = DocOf(entry->GetTargetObject().get());
        return doc ? doc->Text : "(no document)";
    }

    // Declared first and therefore destroyed last, after the interface references below it.
    ModelTest::TStoreHarness Store;
    Intf<IImpExpRegistry> Registry;
    Intf<IBatchImporter> Importer;
    TEMBatchImporter* Service = nullptr;
    Intf<IFolder> Work, Target;
    std::string Dir;
    std::vector<TProgress> Progress;
    TConverter Converter;
};

TEST_F(BatchImport, IsAMigratorThatMirrorsSubDirectoriesAsSubFolders) {
    EXPECT_EQ(Rtl::As<IObjectMigrator>(Importer)->GetDisplayName(), "Batch Import");
    EXPECT_EQ(Rtl::As<IService>(Importer)->GetVersionDescription(), "ATF Batch Import Service");
    Write("top.bdoc", "Top;t\r\n");
    Write("a/b/deep.bdoc", "Deep 1;d1\r\nDeep 2;d2\r\n");
    // The name matches "*.bdoc" but begins with a dot; the run is expected to pass over it without
    // a progress report. The next file is left out because its extension does not match the
    // pattern.
    Write("a/.hidden.bdoc", "Hidden;h\r\n");
    Write("a/other.txt", "Other;o\r\n");
    std::vector<std::string> dirs;
    Importer->SetOnProcessDirectory([&](const std::string& d) { dirs.push_back(d); });
    int done = 0;
    Importer->SetOnProcessDone([&](Rtl::IInterface*) { ++done; });
    Intf<IQblInterfaceList> unsaved = Run(dfFail);
    ASSERT_TRUE(unsaved);
    EXPECT_EQ(unsaved->GetCount(), 0);
    // The done event belongs to the run, not to a file: two files were imported and it came once.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Importer->GetActive());
    ASSERT_EQ(Progress.size(), 2u);
    EXPECT_EQ(Progress[0].File, "deep.bdoc") << "sub-directories come before a directory's own files";
    EXPECT_TRUE(Progress[0].Succeeded) << Progress[0].Reason;
    EXPECT_EQ(Progress[1].File, "top.bdoc");
    // The input directory itself, "a" and "a/b". A directory is reported even when it holds no
    // file to import, as "a" does here.
    EXPECT_EQ(dirs.size(), 3u);
    EXPECT_EQ(TextOf(Target.get(), "Top"), "t");
    Intf<IFolder> deep = Store.Folder("Data/Work/Imported/a/b");
    ASSERT_TRUE(deep);
    EXPECT_EQ(TextOf(deep.get(), "Deep 1"), "d1");
    EXPECT_EQ(TextOf(deep.get(), "Deep 2"), "d2");
    EXPECT_EQ(TextOf(Store.Folder("Data/Work/Imported/a").get(), "Hidden"), "(none)");

    // Not recursive: only the top directory's files.
    Intf<IFolder> flat = Work->AddSubFolder("Flat", false, "");
    // A fresh folder keeps the second run free of name clashes, since "Top" is already stored in
    // the first target and dfFail would refuse it.
    Target = flat;
    Run(dfFail, false);
    ASSERT_EQ(Progress.size(), 1u);
    EXPECT_EQ(TextOf(flat.get(), "Top"), "t");
    EXPECT_FALSE(Store.Folder("Data/Work/Flat/a"));
}

TEST_F(BatchImport, NameClashesFollowThePolicy) {
    Write("one.bdoc", "Doc;first\r\n");
    Run(dfFail);
    ASSERT_TRUE(Progress.at(0).Succeeded) << Progress[0].Reason;
    // Same document name, other text: from here on the text of "Doc" shows which version the store
    // holds.
    Write("one.bdoc", "Doc;second\r\n");

    Run(dfFail);
    EXPECT_FALSE(Progress.at(0).Succeeded);
    EXPECT_NE(Progress[0].Reason.find("Doc"), std::string::npos) << Progress[0].Reason;
    EXPECT_EQ(TextOf(Target.get(), "Doc"), "first");

    // With dfIgnore a clash is no failure. The file succeeds, the stored document stays, and the
    // one that was not stored comes back in the unsaved list.
    Intf<IQblInterfaceList> unsaved = Run(dfIgnore);
    EXPECT_TRUE(Progress.at(0).Succeeded) << Progress[0].Reason;
    ASSERT_EQ(unsaved->GetCount(), 1);
    EXPECT_EQ(DocOf(unsaved->GetInterfaces(0).get())->Text, "second");
    EXPECT_EQ(TextOf(Target.get(), "Doc"), "first");

    Run(dfRename);
    EXPECT_TRUE(Progress.at(0).Succeeded) << Progress[0].Reason;
    // The old "Doc" and the new one under another name. The second document stays for the rest of
    // the test, which is why the last count is 2 as well.
    EXPECT_EQ(Target->GetObjectCount(), 2);
    EXPECT_EQ(TextOf(Target.get(), "Doc"), "first");

    // Replacing needs consent; without it the file fails and nothing changes.
    Run(dfReplace);
    EXPECT_FALSE(Progress.at(0).Succeeded);
    EXPECT_EQ(Progress[0].Reason, "User chose not to overwrite.");
    EXPECT_EQ(TextOf(Target.get(), "Doc"), "first");
    std::vector<std::string> asked;
    // Until now no handler was set, and that counted as a refusal. This one agrees to each request
    // and records the name it was asked about.
    Importer->SetOnVerifyReplace([&](const std::string& name) {
        asked.push_back(name);
        return true;
    });
    // A replacement that fails validation leaves the stored entry as it was.
    Write("one.bdoc", "Doc;broken;invalid\r\n");
    Run(dfReplace);
    EXPECT_FALSE(Progress.at(0).Succeeded);
    EXPECT_EQ(Progress[0].Reason, "Document Doc is inconsistent.");
    EXPECT_EQ(TextOf(Target.get(), "Doc"), "first");
    Write("one.bdoc", "Doc;second\r\n");
    Run(dfReplace);
    EXPECT_TRUE(Progress.at(0).Succeeded) << Progress[0].Reason;
    EXPECT_EQ(TextOf(Target.get(), "Doc"), "second");
    // One question for each of the two runs since the handler was set. The run with the broken
    // document asked too, so consent does not spare a replacement its validation.
    EXPECT_EQ(asked, (std::vector<std::string>{"Doc", "Doc"}));
    EXPECT_EQ(Target->GetObjectCount(), 2);
}

// The expected order is a.bdoc, d.bdoc, empty.bdoc, c.unknown: the files of the first pattern by
// name, then those of the second. In one list sorted by name, c.unknown would come second.
TEST_F(BatchImport, RefusalsAndFilesThatCannotBeReadFailTheirFile) {
    Write("a.bdoc", "Good;g\r\nBad;b;invalid\r\nAfter;x\r\n");
    Write("empty.bdoc", "\r\n");
    Write("c.unknown", "x");
    Write("d.bdoc", "Old;o;old\r\n");
    Run(dfFail, true, false, {"*.bdoc", "*.unknown"});
    ASSERT_EQ(Progress.size(), 4u);
    EXPECT_FALSE(Progress[0].Succeeded);
    EXPECT_EQ(Progress[0].Reason, "Document Bad is inconsistent.");
    // There is no rollback within a file: "Good" was stored before "Bad" was refused, and it stays
    // although the file is reported as failed.
    EXPECT_EQ(TextOf(Target.get(), "Good"), "g");
    EXPECT_EQ(TextOf(Target.get(), "After"), "(none)") << "objects after a refused one are not stored";
    EXPECT_TRUE(Progress[1].Succeeded) << "not converted without the convert flag";
    EXPECT_EQ(TextOf(Target.get(), "Old"), "o");
    EXPECT_FALSE(Progress[2].Succeeded);
    // The file holds just a blank line, so the test's importer returns an empty list, and the run
    // treats that as a failure of the file.
    EXPECT_EQ(Progress[2].Reason, "No files to import.");
    EXPECT_FALSE(Progress[3].Succeeded);
    EXPECT_EQ(Progress[3].Reason,
              "Couldn't find a file importer that knows how to handle files with the \"unknown\" extension!");

    // "Old" is already stored in the first target. A new folder for each of the following runs
    // makes sure that the outcome comes from the conversion and not from a name clash under
    // dfFail.
    Intf<IFolder> converted = Work->AddSubFolder("Converted", false, "");
    Target = converted;
    Run(dfFail, true, true, {"d.bdoc"});
    EXPECT_TRUE(Progress.at(0).Succeeded) << Progress[0].Reason;
    EXPECT_EQ(TextOf(converted.get(), "Old"), "o (converted)");
    Converter.Refuse = true;
    Target = Work->AddSubFolder("Refused", false, "");
    Run(dfFail, true, true, {"d.bdoc"});
    EXPECT_FALSE(Progress.at(0).Succeeded);
    // The refused document is not stored unconverted as a fallback.
    EXPECT_EQ(Target->GetObjectCount(), 0);
}

// Five files with different document names, so none can fail by a clash. The handler stops the run
// at the second report: two documents are stored and kept, and the other three files are not
// reported.
TEST_F(BatchImport, TerminateFromAnEventHandlerStopsTheRun) {
    for (int i = 0; i < 5; ++i) Write("f" + std::to_string(i) + ".bdoc", "Doc " + std::to_string(i) + ";x\r\n");
    // Takes the place of the handler set in SetUp, so it has to fill Progress itself; its size is
    // also the stop condition.
    Importer->SetOnProgress([this](const std::string& f, bool ok, const std::string& reason) {
        Progress.push_back({f, ok, reason});
        if (Progress.size() == 2) Importer->Terminate();
    });
    Run(dfFail);
    EXPECT_EQ(Progress.size(), 2u);
    EXPECT_EQ(Target->GetObjectCount(), 2);
    EXPECT_FALSE(Importer->GetActive());
}

// The first run stores a document named "Clash" in the target. The second needs a sub-folder of
// that name for the directory "Clash", and the name is taken.
TEST_F(BatchImport, AFolderThatCannotBeMadeFailsItsFile) {
    Write("Clash.bdoc", "Clash;c\r\n");
    Run(dfFail);
    Write("Clash/inner.bdoc", "Inner;i\r\n");
    // Otherwise the second run would report this file too, as a name clash, and Progress would
    // hold two entries instead of one.
    std::filesystem::remove(std::filesystem::path(Dir) / "Clash.bdoc");
    Run(dfFail);
    ASSERT_EQ(Progress.size(), 1u);
    EXPECT_FALSE(Progress[0].Succeeded);
    EXPECT_FALSE(Progress[0].Reason.empty());
}

// ---- Batch export

// Writes a document as one line "name;text" into a ".bdoc" file.
class TBatchDocExporter : public Rtl::TInterfacedObject, public IObjectExporter {
    TN_CLASS(TBatchDocExporter, Rtl::TInterfacedObject, IObjectExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Writes the same "name;text" line that the importer above reads. Invalid and Old are not
    // written. An object that is no document is answered with an exception.
    void Execute(const std::string& fileName, Rtl::IInterface* object) override {
        TBatchDoc* doc = DocOf(object);
        if (!doc) throw std::runtime_error("not a document");
        if (doc->Text == "unwritable") throw std::runtime_error("cannot write " + doc->GetName());
        std::ofstream(fileName, std::ios::binary) << doc->GetName() << ";" << doc->Text << "\r\n";
    }
    std::string GetFiletype() override { return "bdoc"; }
    void SetFiletype(const std::string&) override {}
    // The two overloads answer the same question for an object at hand and for a class alone; null
    // gives false in both.
    bool SupportsObject(Rtl::IInterface* object) override { return DocOf(object) != nullptr; }
    bool SupportsObject(Rtl::TClass cls) override { return cls && cls->InheritsFrom(TBatchDoc::StaticClass()); }
};
const Rtl::TClassRegistrar RegisterExporter(TBatchDocExporter::StaticClass());

// Derives from the import fixture to reuse its store, its Work folder and Progress. The import
// tests do not run a second time, as TEST_F ties each of them to the fixture it names.
class BatchExport : public BatchImport {
protected:
    void SetUp() override {
        BatchImport::SetUp();
        // A failed ASSERT in the base SetUp returns from that function but not from this one.
        // Without the check the code would go on with a Registry that may be null.
        if (HasFatalFailure()) return;
        Registry->RegisterFileExporter("BatchTestDocExport", "TBatchDocExporter", "bdoc", false);
        Exporter = Rtl::Supports<IObjectBatchExporter>(Registry->MigratorByName("BatchExport"));
        ASSERT_TRUE(Exporter);
        Out = Store.Temp.File("out");
        Exporter->GetObjectTypes()->Add(Schema()->FindObjectClass("BatchTestDoc").get());
        // An entry is the registered exporter name, an equals sign and the extension; the name
        // must be the one given to RegisterFileExporter above.
        Exporter->GetSelectedExportTypes() = {"BatchTestDocExport=bdoc"};
        Exporter->SetOutputPath(Out);
        // A window wide enough to let through the documents made during the test, so that dates
        // matter just where a test narrows it.
        Exporter->SetDateFrom(0);
        Exporter->SetDateTo(1e6);
        Exporter->SetOnProgress([this](const std::string& f, bool ok, const std::string& reason) {
            Progress.push_back({f, ok, reason});
        });
        // The tree the export tests count on: A and B in Src, C in Sub, D in a folder named "..",
        // and the folder Empty. That makes four documents in four folders, Src included.
        Src = Work->AddSubFolder("Src", false, "");
        Add(Src.get(), "A", "a");
        Add(Src.get(), "B", "b");
        Intf<IFolder> sub = Src->AddSubFolder("Sub", false, "");
        Add(sub.get(), "C", "c");
        Intf<IFolder> dots = Src->AddSubFolder("..", false, "");
        Add(dots.get(), "D", "d");
        Src->AddSubFolder("Empty", false, "");
    }
    void TearDown() override {
        // Must come before the base TearDown, which sets Registry to null.
        if (Registry) Registry->UnregisterFileExporter("BatchTestDocExport");
        Exporter = nullptr;
        Src = nullptr;
        BatchImport::TearDown();
    }
    // Makes a document and enters it in the folder under the current login, which for the tree
    // built in SetUp is "admin".
    void Add(IFolder* folder, const std::string& name, const std::string& text) {
        Intf<Rtl::IInterface> made = Schema()->CreateObject("BatchTestDoc", nullptr, name);
        DocOf(made.get())->Text = text;
        folder->AddEntry(made.get(), "made");
    }
    // Returns the exact bytes, line end included. A missing file gives "(missing)", which keeps it
    // apart from an empty one.
    std::string Read(const std::string& relative) {
        std::ifstream in(std::filesystem::path(Out) / relative, std::ios::binary);
        if (!in) return "(missing)";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Hides the import fixture's Run. The result tells whether the run was carried through, not
    // whether each file succeeded; for that the tests look at Progress and the counters.
    bool Run() {
        Progress.clear();
        return Exporter->Execute();
    }

    Intf<IObjectBatchExporter> Exporter;
    Intf<IFolder> Src;
    std::string Out;
};

TEST_F(BatchExport, OneSourceFolderIsMirroredBelowTheOutputDirectory) {
    EXPECT_EQ(Rtl::As<IObjectMigrator>(Exporter)->GetDisplayName(), "Batch Export");
    EXPECT_EQ(Exporter->GetSteps().size(), 6u);
    Exporter->GetSourceFolders() = {"Data/Work/Src"};
    std::vector<std::string> lines;
    Exporter->GetExportDescription(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Search:", "\tData/Work/Src", ""}));
    EXPECT_EQ(Exporter->CountObjects(), 4);
    int done = 0;
    Exporter->SetOnExportDone([&](Rtl::IInterface*) { ++done; });
    ASSERT_TRUE(Run());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Exporter->GetExportState(), esDone);
    EXPECT_TRUE(Exporter->GetCanReset());
    // With a single source folder its own path is dropped: "/Data/Work/Src/A" becomes "A.bdoc"
    // directly in the output directory.
    EXPECT_EQ(Read("A.bdoc"), "A;a\r\n");
    EXPECT_EQ(Read("B.bdoc"), "B;b\r\n");
    EXPECT_EQ(Read("Sub/C.bdoc"), "C;c\r\n");
    // A folder named ".." stays a directory below the output directory.
    EXPECT_EQ(Read("__/D.bdoc"), "D;d\r\n");
    // Taken literally, "../D.bdoc" would have ended up here, next to the output directory.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Out).parent_path() / "D.bdoc"));
    EXPECT_EQ(Exporter->GetFilesTotal(), 4);
    EXPECT_EQ(Exporter->GetFilesExported(), 4);
    EXPECT_EQ(Exporter->GetFilesFailed(), 0);
    EXPECT_EQ(Exporter->GetFilesDirSearched(), 4) << "the source folder and its three sub-folders";
    ASSERT_EQ(Progress.size(), 4u);
    EXPECT_EQ(Progress[0].File, "/Data/Work/Src/A");

    // Again: the files exist. dfFail fails them, dfRename writes " - 1" and then " - 2".
    ASSERT_TRUE(Run());
    // Run still returned true: a run in which all four files fail is a completed run.
    EXPECT_EQ(Exporter->GetFilesFailed(), 4);
    EXPECT_EQ(Progress[0].Reason, "File exists");
    Exporter->SetDuplicates(dfRename);
    Run();
    Run();
    EXPECT_EQ(Read("A - 2.bdoc"), "A;a\r\n");
    // A rename counts as success, and the reason field then carries the original name instead of
    // an error.
    EXPECT_EQ(Progress[0].Reason, "Renamed from A");
    EXPECT_TRUE(Progress[0].Succeeded);
    // dfReplace needs consent.
    Exporter->SetDuplicates(dfReplace);
    Run();
    // Compared exactly: the export's text has no full stop, while the import's has one.
    EXPECT_EQ(Progress[0].Reason, "User chose not to overwrite");
    Exporter->SetOnVerifyReplace([](const std::string&) { return true; });
    Run();
    // The counters start again with each run. Added up over the test, they would stand at 16: four
    // from the first run, eight from the two renaming runs and four from this one.
    EXPECT_EQ(Exporter->GetFilesExported(), 4);
}

TEST_F(BatchExport, SeveralSourcesKeepTheirPathsAndFiltersSelect) {
    Work->AddSubFolder("Other", false, "");
    Add(Store.Folder("Data/Work/Other").get(), "E", "e");
    // A folder, a single object, and an object that the folder already contains. With several
    // sources the files keep the whole store path. The total is 5: A, B, C and D from Src, and E.
    Exporter->GetSourceFolders() = {"Data/Work/Src", "Data/Work/Other/E", "Data/Work/Src/A"};
    ASSERT_TRUE(Run());
    EXPECT_EQ(Read("Data/Work/Src/A.bdoc"), "A;a\r\n");
    EXPECT_EQ(Read("Data/Work/Src/Sub/C.bdoc"), "C;c\r\n");
    EXPECT_EQ(Read("Data/Work/Other/E.bdoc"), "E;e\r\n");
    EXPECT_EQ(Exporter->GetFilesTotal(), 5) << "an object reachable twice is written once";

    // A date window that holds no object, and a type list without the class.
    std::filesystem::remove_all(Out);
    Exporter->SetDateFrom(1);
    Exporter->SetDateTo(1);
    // Finding nothing to export is no error: the run returns true with a total of 0.
    ASSERT_TRUE(Run());
    EXPECT_EQ(Exporter->GetFilesTotal(), 0);
    Exporter->SetDateFrom(0);
    Exporter->SetDateTo(1e6);
    Exporter->SetDateType(BaseStore::dtCreation);
    Exporter->GetObjectTypes()->Clear();
    std::string reason;
    // The source folders and the output path are still set, so the missing object type is the one
    // complaint.
    EXPECT_FALSE(Exporter->ReadyToExport(reason));
    EXPECT_EQ(reason, "Need to select at least one object type to export.\r\n\r\n");
    EXPECT_FALSE(Run());
    // Clears the sources, the object types and the output path, as the three complaints below
    // show. The reason text is replaced by the call and not appended to.
    Exporter->Reset();
    EXPECT_FALSE(Exporter->ReadyToExport(reason));
    EXPECT_EQ(reason, "Need to select a folder(s) to export.\r\nNeed to select at least one object type to export.\r\n\r\n"
                      "Need to select a target directory to put found objects in.\r\n\r\n");
}

TEST_F(BatchExport, TerminateStopsTheRunAndSuppressesDeletion) {
    Exporter->GetSourceFolders() = {"Data/Work/Src"};
    Exporter->SetDeleteAfterExport(true);
    Exporter->SetOnProgress([this](const std::string& f, bool ok, const std::string& reason) {
        Progress.push_back({f, ok, reason});
        Exporter->Terminate();
    });
    // A terminated run returns false and ends in esAborted, unlike a run with failed files. The
    // total is 1 because the handler stops at the first report.
    EXPECT_FALSE(Run());
    EXPECT_EQ(Exporter->GetExportState(), esAborted);
    EXPECT_EQ(Exporter->GetFilesTotal(), 1);
    EXPECT_EQ(Src->GetObjectCount(), 2) << "nothing deleted";
}

TEST_F(BatchExport, ARunThatEndsWithAnErrorDeletesNothing) {
    Exporter->GetSourceFolders() = {"Data/Work/Src"};
    Exporter->SetDeleteAfterExport(true);
    // Deletion is allowed here, so the error alone is what keeps the objects.
    Exporter->SetIgnoreDBPolicyAllowDeletion(true);
    Exporter->SetOnProgress([this](const std::string& f, bool ok, const std::string& reason) {
        Progress.push_back({f, ok, reason});
        // Thrown at the second report, when A has already been written. That A is still in the
        // store afterwards shows that an object is not deleted right after its own export.
        if (Progress.size() == 2) throw std::runtime_error("the progress display failed");
    });
    EXPECT_THROW(Run(), std::runtime_error);
    // The exception passes through Execute to the caller, and the exporter must still have left
    // its active state.
    EXPECT_FALSE(Exporter->GetActive());
    EXPECT_EQ(Read("A.bdoc"), "A;a\r\n") << "written before the error";
    EXPECT_EQ(Src->GetObjectCount(), 2) << "nothing deleted, not even what was written";
    for (const auto& p : Progress) EXPECT_NE(p.Reason, "Deleted");
}

TEST_F(BatchExport, DeletionFollowsThePolicyAndRemovesEmptyFolders) {
    Exporter->GetSourceFolders() = {"Data/Work/Src"};
    Exporter->SetDeleteAfterExport(true);
    Exporter->SetDeleteEmptyFolders(true);
    Store.Mgr->GetPolicy()->SetAllowObjectDeletion(false);
    EXPECT_FALSE(Exporter->GetAllowDeletion());
    ASSERT_TRUE(Run());
    EXPECT_EQ(Src->GetObjectCount(), 2) << "the database policy forbids deleting";
    for (const auto& p : Progress) EXPECT_NE(p.Reason, "Deleted");

    Exporter->SetIgnoreDBPolicyAllowDeletion(true);
    EXPECT_TRUE(Exporter->GetAllowDeletion());
    // The first run left its files there, and under dfFail the second would fail each of them with
    // "File exists".
    std::filesystem::remove_all(Out);
    ASSERT_TRUE(Run());
    std::vector<std::string> deleted;
    for (const auto& p : Progress)
        if (p.Reason == "Deleted") deleted.push_back(p.File);
    // Progress holds the reports of the export as well as those of the deletion, hence the filter
    // by reason. Four is the number of documents; the removed folders are not reported as
    // "Deleted".
    EXPECT_EQ(deleted.size(), 4u);
    EXPECT_FALSE(Store.Folder("Data/Work/Src")) << "the emptied base folder goes too";
    EXPECT_TRUE(Store.Folder("Data/Work"));
}

TEST_F(BatchExport, ObjectsOfAHiddenOwnerAreProtected) {
    Exporter->GetSourceFolders() = {"Data/Work/Src/Sub"};
    Exporter->SetDeleteAfterExport(true);
    Exporter->SetIgnoreDBPolicyAllowDeletion(true);
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Store.Mgr);
    Intf<IEMUserList> users = security->GetUsers();
    const std::string me = Rtl::As<IEMPersistent>(security->GetActiveUser())->GetUID();
    const std::int32_t index = users->IndexOfUID(me);
    ASSERT_GE(index, 0);
    // The documents were made under this login, so hiding the active user hides their owner.
    users->GetUsers(index)->SetHidden(true);
    ASSERT_TRUE(Run());
    // Two reports for the one document C: its export, then the deletion step that spared it. Being
    // protected counts as success, not as a failure.
    ASSERT_EQ(Progress.size(), 2u);
    EXPECT_EQ(Progress[1].Reason, "Protected");
    EXPECT_TRUE(Progress[1].Succeeded);
    EXPECT_EQ(Store.Folder("Data/Work/Src/Sub")->GetObjectCount(), 1);
    users->GetUsers(index)->SetHidden(false);
}

TEST_F(BatchExport, OnlySelectedClassesAndTheChosenDateAreExported) {
    Intf<Rtl::IInterface> note = Schema()->CreateObject("BatchTestNote", nullptr, "Note");
    // Placed in the exported folder itself, so that nothing but its class can keep it out.
    Src->AddEntry(note.get(), "made");
    Exporter->GetSourceFolders() = {"Data/Work/Src"};
    EXPECT_EQ(Exporter->CountObjects(), 4) << "the note's class is not selected";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Exporter->GetFilesTotal(), 4);
    for (const auto& p : Progress) EXPECT_EQ(p.File.find("Note"), std::string::npos) << p.File;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Out) / "Note.bdoc"));

    // Document A was made long ago and changed today: the creation date selects it, the modification date not.
    Intf<IFolderEntryImpl> a = Rtl::As<IFolderEntryImpl>(Src->GetEntryByName("A"));
    const double longAgo = 40000;
    // A quarter past the start of day 40000. The window below runs from 40000 to 40000 and still
    // has to include 40000.25, so the end date covers its whole day.
    a->SetCreated(longAgo + 0.25);
    std::filesystem::remove_all(Out);
    Exporter->SetDateFrom(longAgo);
    Exporter->SetDateTo(longAgo);
    Exporter->SetDateType(BaseStore::dtCreation);
    ASSERT_TRUE(Run());
    ASSERT_EQ(Progress.size(), 1u);
    EXPECT_EQ(Progress[0].File, "/Data/Work/Src/A");
    EXPECT_EQ(Read("A.bdoc"), "A;a\r\n");
    Exporter->SetDateType(BaseStore::dtModified);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Exporter->GetFilesTotal(), 0);
}

TEST_F(BatchExport, AUserWithoutTheRightToDeleteKeepsTheExportedObjects) {
    // A role that may read every object but delete none.
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Store.Mgr);
    auto* manager = dynamic_cast<BaseStore::TSecurityMgr*>(security.get());
    ASSERT_TRUE(manager);
    manager->DisableSecurity();
    manager->AddRole("Exporter", false);
    manager->EnableSecurity();
    // Neither of the two entries grants deletion. The documents were made by admin and not by the
    // new user, so her rights to owned objects do not cover them; the "Local Administrator" entry
    // gives read access, which is enough to export.
    Intf<IEMPolicyEntry> role = security->GetSecurityPolicy()->CreateEntry("Exporter");
    role->GetObjectRights()->GetOwnedRights()->GetActionGroups()->AddActionGroup({atRead, atModify}, "All Objects",
                                                                                 "Object Rights");
    role->GetObjectRights()->CreateEntryItem("Local Administrator")->GetActionGroups()->AddActionGroup(
        {atRead}, "All Objects", "Object Rights");
    Store.Mgr->SaveObject(security->GetSecurityPolicy().get(), "", false);
    ASSERT_TRUE(security->AddUser("Eve Exporter", "eve", "", "Exporter", {}, false, false));
    // The tree was built as admin in SetUp; from here on the run has the rights of the new user.
    Store.Context->Logout();
    Store.LoginAs("eve");
    ASSERT_TRUE(Store.Context->GetLoggedIn());

    Exporter->GetSourceFolders() = {"Data/Work/Src"};
    Exporter->SetDeleteAfterExport(true);
    Exporter->SetDeleteEmptyFolders(true);
    Exporter->SetIgnoreDBPolicyAllowDeletion(true);
    EXPECT_FALSE(Exporter->GetAllowDeletion()) << "ignoring the policy does not give the right";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Exporter->GetFilesExported(), 4);
    EXPECT_EQ(Read("A.bdoc"), "A;a\r\n");
    for (const auto& p : Progress) EXPECT_NE(p.Reason, "Deleted") << p.File;
    // Looked up again under the new login instead of using the reference obtained as admin, so the
    // check sees what the store holds for this user.
    Src = Store.Folder("Data/Work/Src");
    ASSERT_TRUE(Src) << "folders stay too";
    EXPECT_EQ(Src->GetObjectCount(), 2);
    // This folder was empty from the start and DeleteEmptyFolders is set, yet without the right to
    // delete it stays.
    EXPECT_TRUE(Store.Folder("Data/Work/Src/Empty"));
}

} // namespace BatchImportTests
