// The plate family's model on the experiment-model service with the family's extension service loaded from a test
// configuration: block types (positions, descriptions, streams with and without the template option, look-up by
// id), a new plate instrument's defaults and stream form, the operation and error logs, the plate experiment
// classes, the extension's configuration values, and the trace file.

#include "model/intRunFacts.h"
#include "instrument/plate/impVKTExpModel.h"
#include "instrument/plate/impVKTExpModelExtension.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTDataPacket.h"
#include "instrument/plate/impVKTTrace.h"
#include "instrument/plate/impVKTQuery.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/plate/impVKTProgram.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "instrument/plate/impVKTSecurity.h"
#include "persistence/impSecurityMgrArticles.h"
#include "persistence/intZDSecurity.h"
#include "platform/settings/SettingsStore.h"
#include "instrument/plate/tests/PlateConfig.h"
#include "instrument/xrl/intZTLog.h"

#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/samples/intColumnImporter.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "instrument/plate/impVKTProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace PlateModelTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace VKTModel;
using namespace VKTModel::intVKTExpModel;
using namespace VKTModel::impVKTInstrument;
using Rtl::IInterface;
using Rtl::Intf;

// Records the names of the changes an object announces.
struct TChanges {
    // Keeps the names in the order of the announcements, repeats included. Tests compare the whole
    // vector, so a missing, additional or reordered notice fails them just as a wrong name does.
    std::vector<std::string> Names;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
    // The binding points at this recorder, so the recorder has to outlive its registration; tests
    // remove the handler before the recorder leaves its scope. They call Handler() once to add and
    // again to remove, so two bindings of the same object and method must compare as equal.
    TModificationEvent Handler() { return TModificationEvent::Bind<&TChanges::Handle>(this); }
};

// The fixture builds a service framework of its own for each test, because GoogleTest makes a new
// fixture object per test. Configuration changes made in one test body therefore stay within that
// test. State kept outside the framework, such as the log folder or the settings folders, has to
// be put back by hand.
class PlateFamilyModel : public ::testing::Test {
protected:
    // The order of the steps matters. The schema and the base experiment model come first, the
    // family's configuration is filled before its extension loads, and the instrument manager
    // follows. An ASSERT that fails here makes GoogleTest skip the test body but still run
    // TearDown, which therefore has to cope with Extension and Events being null.
    void SetUp() override {
        Core::setMainThread();
        // The log folder is a setting of the class and not of an object, so it outlives the
        // fixture. TearDown resets it so that later code does not write into the folder of a
        // finished test.
        DeviceModel::intZTLog::SetLogFolder(Logs.Path().string());
        impVKTDevice::UseControllerAccess();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        // Has to come before the extension is loaded, since the extension takes values such as the
        // default measuring mode at load time. A test that changes one of those has to unload and
        // load the service again. Other values, such as the required firmware version or the block
        // types, are read later, and a change to them takes effect without a reload.
        PlateConfig::Fill(Framework.ConfigFolder("VKT_Experiment_Model"));
        Extension = Rtl::Supports<IVKTExpModelExtension>(Framework.Load("VKT_Experiment_Model"));
        ASSERT_TRUE(Extension);
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Framework.Load("KORAL_Instrument_Mgr"));
        // The event log keeps its entries in memory and neither saves nor publishes them on its
        // own. Tests can thus take the count before an action and look at the entries added after
        // it.
        Events = Intf<INelkoEventLog>(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>("PlateEvents")));
        Events->SetFilePath(Logs.Path().string());
        Events->SetAutoSave(false);
        Events->SetPublishLogItems(false);
        Events->SetUseInMemoryList(true);
        // From here on the events of the instruments arrive in the same object that the fixture
        // holds, which is what lets tests read them through Events.
        Framework.N.EventLog = Events;
    }
    // Takes the event log out of the framework before the fixture's own reference goes, and gives
    // up the extension while the framework still exists. The steps are plain assignments, so they
    // also work after a SetUp that stopped halfway.
    void TearDown() override {
        Framework.N.EventLog = nullptr;
        Events = nullptr;
        Extension = nullptr;
        DeviceModel::intZTLog::SetLogFolder("");
    }
    // Creates an object through the model service by its registered class id. The id has to be
    // registered at that moment: VKTInstrument, for one, is known just as long as the family's
    // extension is loaded.
    static Intf<IEMRoot> Make(const std::string& classId) {
        return intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, std::string());
    }
    // Gives the implementing class behind an interface, for methods that tests call on the class
    // itself. The pointer is borrowed: the Intf passed in has to stay alive while it is used. An
    // object of another class gives null.
    template <class T>
    static T* Obj(const Intf<IEMRoot>& made) {
        return dynamic_cast<T*>(made->GetObject());
    }
    // Without identity is the stream option 16 (the form in which a template streams its object).
    static std::string Xml(IInterface* obj, bool withoutIdentity = false) {
        // The fourth argument selects the template form. A stream written that way has to be read
        // with the same setting in Read, as the tests do, because the two forms carry different
        // sets of values.
        return BaseStore::uZDXML::ObjectToXMLString(obj, true, true, withoutIdentity, 0);
    }
    static void Read(const std::string& xml, IInterface* obj, bool withoutIdentity = false) {
        BaseStore::uZDXML::XMLStringToObject(xml, obj, nullptr, true, withoutIdentity, true);
    }
    // The stream without the value of that name.
    static std::string Without(std::string xml, const std::string& name) {
        // Cuts from the opening tag of the first property of that name to the next closing tag;
        // the 7 is the length of "</prop>". It suits plain values: with properties nested inside,
        // the cut would end at the inner closing tag. A name that is not found leaves the stream
        // as it was and reports nothing, so tests follow up with an assertion that a key has
        // really gone.
        const auto at = xml.find("<prop name=\"" + name + "\"");
        if (at == std::string::npos) return xml;
        const auto end = xml.find("</prop>", at);
        xml.erase(at, end + 7 - at);
        return xml;
    }
    // Makes a free-standing block type, one that belongs to no container. Apart from the grid and
    // the id, its values stay those of a new object, so a test has to set the volumes, rates and
    // delays it relies on.
    Intf<IVKTBlockType> BlockType(std::int32_t rows, std::int32_t cols, const std::string& id = "bt96TC5") {
        Intf<IVKTBlockType> bt = Rtl::As<IVKTBlockType>(Make("VKTBlockType"));
        bt->SetRowCount(rows);
        bt->SetColCount(cols);
        bt->SetId(id);
        return bt;
    }
    // Gives the class behind Extension, borrowed and not owned. Fetch it again after a test has
    // unloaded and reloaded the service, since an earlier pointer belongs to the earlier service
    // object.
    impVKTExpModelExtension::TVKTExpModelExtension* Service() {
        return dynamic_cast<impVKTExpModelExtension::TVKTExpModelExtension*>(Extension.get());
    }
    // The block-type container as a login would leave it: the configured block types merged into it.
    void SetUpBlockTypes() {
        // SetUp does not do this, so a test that looks up configured block types has to call
        // SetUpBlockTypes itself, before the first lookup.
        Intf<IBlockTypeContainer> container = Rtl::As<IBlockTypeContainer>(Make("BlockTypeContainer"));
        Service()
            ->MergeBlockTypesFromConfig(container->GetBlockTypes().get());
        // The container is passed as a plain pointer and the local reference ends with this
        // method. Tests read it back through GetBlockTypeContainer afterwards, so the extension
        // has to hold a reference of its own.
        Extension->SetBlockTypeContainer(container.get());
    }

    // The order of these members is also the order of their lifetimes. C++ destroys them from the
    // last to the first: the references go first, then the framework with its services, and the
    // folder that receives the log files goes last.
    TnTest::TempFolder Logs;
    TnTest::TServiceHarness Framework;
    Intf<IVKTExpModelExtension> Extension;
    Intf<INelkoEventLog> Events;
};

// ---- Block types

TEST_F(PlateFamilyModel, BlockTypePositionsTextsAndOrder) {
    // Positions count from zero along the rows: position = row * 12 + column. B2 is 1 * 12 + 1 =
    // 13, H1 is 7 * 12 = 84 and H12 is 84 + 11 = 95. The loop checks both directions for the same
    // table, so text and position have to be exact inverses.
    Intf<IVKTBlockType> bt = BlockType(8, 12);
    Intf<IEMContainer> c = Rtl::As<IEMContainer>(bt);
    struct TCase {
        std::int32_t Position;
        const char* Text;
    } cases[] = {{0, "A1"}, {13, "B2"}, {95, "H12"}, {11, "A12"}, {84, "H1"}};
    for (const auto& row : cases) {
        EXPECT_EQ(c->CalcPosAsStr(row.Position), row.Text);
        EXPECT_EQ(c->CalcPosFromStr(row.Text), row.Position);
    }
    // A negative position gives an empty text and no exception. In the other direction the mark
    // for "no position" is -1.
    EXPECT_EQ(c->CalcPosAsStr(-1), "");
    // With 1 as the second argument the rank counts down the columns: column * 8 + row. Position
    // 13 is row 1, column 1, so 8 + 1 = 9. The last well has rank 95 in either direction.
    EXPECT_EQ(c->Order(13, 1), 9);
    EXPECT_EQ(c->Order(95, 1), 7 + 8 * 11);
    EXPECT_EQ(c->GetSampleCount(), 96);
    // A text without a column part counts as incomplete and gives -1. Once there is a column part
    // it has to be right: a part that is no number raises a plain exception, and a number outside
    // 1 to 12 raises an assertion with the permitted range.
    EXPECT_EQ(c->CalcPosFromStr("A"), -1);
    EXPECT_EQ(c->CalcPosFromStr(""), -1);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { c->CalcPosFromStr("Ax"); }), "Invalid column identifier \"x\".");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { c->CalcPosFromStr("A13"); }),
              "Column part of PosAsStr (13) is out of range (1-12).");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { c->CalcPosFromStr("A0"); }),
              "Column part of PosAsStr (0) is out of range (1-12).");
    // The row letter is taken as it stands.
    EXPECT_EQ(c->CalcPosFromStr("a1"), 12 * ('a' - 'A'));

    // Starts with a leftover text, so that the first case shows that a valid position also empties
    // the message. Callers can thus reuse one string for several checks.
    std::string message = "old";
    // ValidPosFromStr reports through its result and message and does not raise. An empty text and
    // a row letter alone count as valid although CalcPosFromStr gives -1 for them, which lets a
    // caller accept input that is still being typed. Row and column each have their own wording,
    // and a column that is no number has another.
    struct TValid {
        const char* Text;
        bool Valid;
        const char* Message;
    } valid[] = {{"", true, ""},
                 {"A", true, ""},
                 {"H12", true, ""},
                 {"a1", false, "Invalid row: \"a\" is outside the range \"A\" through \"H\"."},
                 {"I1", false, "Invalid row: \"I\" is outside the range \"A\" through \"H\"."},
                 {"A13", false, "Invalid column: 13 is outside the range 1 to 12."},
                 {"A0", false, "Invalid column: 0 is outside the range 1 to 12."},
                 {"Ax", false, "Invalid column: \"x\" could not be converted to an integer."}};
    for (const auto& row : valid) {
        EXPECT_EQ(c->ValidPosFromStr(row.Text, message), row.Valid) << row.Text;
        EXPECT_EQ(message, row.Message) << row.Text;
    }

    // Without columns there is no column count to divide by. Positions 0 and 50 both give "A1"
    // here, so a block type whose grid is not set yet can still be asked for a text.
    Intf<IVKTBlockType> wide = BlockType(30, 0);
    EXPECT_EQ(Rtl::As<IEMContainer>(wide)->CalcPosAsStr(0), "A1");
    EXPECT_EQ(Rtl::As<IEMContainer>(wide)->CalcPosAsStr(50), "A1");
    // With a single column the position equals the row, so 25 is the last row that has a letter. A
    // block type may be given 30 rows; the limit of 26 takes effect when the text of a later row
    // is asked for.
    Intf<IVKTBlockType> tall = BlockType(30, 1);
    EXPECT_EQ(Rtl::As<IEMContainer>(tall)->CalcPosAsStr(25), "Z1");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Rtl::As<IEMContainer>(tall)->CalcPosAsStr(26); }),
              "TVKTBlockType right now doesn't support more than 26 rows");
}

TEST_F(PlateFamilyModel, BlockTypeDescriptionsAndChangeNotices) {
    // A new block type is an empty shell: no id, a grid of zero by zero and zero volumes. Its
    // description is the number of wells as text, hence "0" here and "96" for 8 by 12 further
    // down.
    Intf<IVKTBlockType> fresh = Rtl::As<IVKTBlockType>(Make("VKTBlockType"));
    EXPECT_EQ(fresh->GetId(), "");
    EXPECT_EQ(fresh->GetRowCount(), 0);
    EXPECT_EQ(fresh->GetReactionVolumeDefault(), 0);
    EXPECT_EQ(fresh->GetTypeDescription(), "(unknown)");
    EXPECT_EQ(fresh->Description(), "0");
    // The description depends on the case of the id: "bt96S" is silver, while "bt96s" gets the
    // answer of the other ids. The lookup ById ignores case, so an id should keep its spelling
    // when it is copied.
    struct TCase {
        const char* Id;
        const char* Type;
    } cases[] = {{"bt96S", "Silver"}, {"bt384S", "Silver"}, {"bt384TC5", "Aluminum"}, {"bt96s", "Aluminum"}};
    for (const auto& row : cases) EXPECT_EQ(BlockType(8, 12, row.Id)->GetTypeDescription(), row.Type) << row.Id;
    EXPECT_EQ(BlockType(8, 12)->Description(), "96");

    // A setter announces a change just when the value differs from the present one. The ten calls
    // below contain two repeats, the delay of 1.5 and the id, so eight names are expected.
    TChanges changes;
    Rtl::As<IEMRoot>(fresh)->AddModifiedHandler(changes.Handler());
    fresh->SetOvershootDownDelay(1.5);
    fresh->SetOvershootDownDelay(1.5);
    fresh->SetRampRateMaxDown(2.0);
    fresh->SetReactionVolumeMin(5);
    fresh->SetReactionVolumeMax(25);
    fresh->SetReactionVolumeDefault(10);
    fresh->SetDiagCrosstalkCoefficient(0.01);
    fresh->SetHorVertCrosstalkCoefficient(0.02);
    fresh->SetId("bt96TC5");
    fresh->SetId("bt96TC5");
    Rtl::As<IEMRoot>(fresh)->RemoveModifiedHandler(changes.Handler());
    // The announced names are keys of the stream too, for example OvershootDnDelay and
    // DiagCrosstalkCoefficent. Their spelling is part of the stored form, so renaming one would
    // affect reading existing streams as well as the listeners.
    EXPECT_EQ(changes.Names, (std::vector<std::string>{"OvershootDnDelay", "RampRateMaxDn", "ReactionVolMin",
                                                       "ReactionVolMax", "ReactionVolDefault", "DiagCrosstalkCoefficent",
                                                       "HorVertCrosstalkCoefficient", "Id"}));
}

// Compares the two stream forms. The full form is read into a new object, where each value checked
// has to come from the stream. The template form is read into an object with values of its own,
// which shows both what the stream replaces and what it leaves alone.
TEST_F(PlateFamilyModel, BlockTypeStreamsWithAndWithoutTheTemplateOption) {
    Intf<IVKTBlockType> bt = BlockType(16, 24, "bt384TC5");
    bt->SetOvershootDownDelay(1.25);
    // Zero is set on purpose: the key OvershootUpDelay is looked for in the stream below, so a
    // value of zero still has to be written.
    bt->SetOvershootUpDelay(0);
    bt->SetRampRateMaxDown(2.5);
    bt->SetRampRateMaxUp(4.75);
    bt->SetReactionVolumeMin(5);
    bt->SetReactionVolumeMax(20);
    bt->SetReactionVolumeDefault(10);
    bt->SetHorVertCrosstalkCoefficient(0.02);
    bt->SetDiagCrosstalkCoefficient(0.005);
    const std::string full = Xml(bt.get());
    for (const char* key : {"OvershootDnDelay", "OvershootUpDelay", "RampRateMaxDn", "ReactionVolDefault",
                            "HorVertCrosstalkCoefficient", "DiagCrosstalkCoefficent"})
        EXPECT_NE(full.find(key), std::string::npos) << key;
    Intf<IVKTBlockType> copy = Rtl::As<IVKTBlockType>(Make("VKTBlockType"));
    Read(full, copy.get());
    EXPECT_EQ(copy->GetId(), "bt384TC5");
    EXPECT_EQ(copy->GetRowCount(), 16);
    EXPECT_EQ(copy->GetColCount(), 24);
    EXPECT_DOUBLE_EQ(copy->GetOvershootDownDelay(), 1.25);
    EXPECT_DOUBLE_EQ(copy->GetRampRateMaxUp(), 4.75);
    EXPECT_EQ(copy->GetReactionVolumeMin(), 5);
    EXPECT_EQ(copy->GetReactionVolumeMax(), 20);
    EXPECT_EQ(copy->GetReactionVolumeDefault(), 10);
    EXPECT_DOUBLE_EQ(copy->GetDiagCrosstalkCoefficient(), 0.005);

    // Under the template option only the id and the grid travel; the reader keeps its other values.
    const std::string short16 = Xml(bt.get(), true);
    EXPECT_EQ(short16.find("RampRateMaxDn"), std::string::npos) << short16;
    // The reader differs from the writer in each value checked. The id "old" and the grid of 1 by
    // 1 have to be replaced, while 9.5 and 99 have to survive although the writer holds 2.5 and
    // 20.
    Intf<IVKTBlockType> reader = BlockType(1, 1, "old");
    reader->SetRampRateMaxDown(9.5);
    reader->SetReactionVolumeMax(99);
    Read(short16, reader.get(), true);
    EXPECT_EQ(reader->GetId(), "bt384TC5");
    EXPECT_EQ(reader->GetRowCount(), 16);
    EXPECT_EQ(reader->GetColCount(), 24);
    EXPECT_DOUBLE_EQ(reader->GetRampRateMaxDown(), 9.5);
    EXPECT_EQ(reader->GetReactionVolumeMax(), 99);
}

TEST_F(PlateFamilyModel, BlockTypeListFindsByIdIgnoringCaseAndTheContainerStreamsIt) {
    Intf<IEMRoot> made = Make("BlockTypeContainer");
    Intf<IBlockTypeList> list = Rtl::As<IBlockTypeContainer>(made)->GetBlockTypes();
    // AddNewBlockType returns the entry that is already in the list, so the row count is set on
    // the list's own object and shows up in the lookups below.
    list->AddNewBlockType("bt96S")->SetRowCount(8);
    list->AddNewBlockType("bt384TC5")->SetRowCount(16);
    // The search ignores case, but the entry keeps the spelling it was added with. An unknown id
    // gives null and no exception, so callers have to test the result before using it. Access by
    // index follows the order of adding.
    EXPECT_EQ(list->ById("BT96S")->GetId(), "bt96S");
    EXPECT_EQ(list->ById("bt384tc5")->GetRowCount(), 16);
    EXPECT_FALSE(list->ById("bt96TC5"));
    EXPECT_EQ(list->GetBlockTypeItems(1)->GetId(), "bt384TC5");

    Intf<IEMRoot> copy = Make("BlockTypeContainer");
    // The container is streamed together with its list. The checks on the copy go through ById
    // again, so the lookup has to work on entries that came from a stream as well as on added
    // ones.
    Read(Xml(made.get()), copy.get());
    Intf<IBlockTypeList> copied = Rtl::As<IBlockTypeContainer>(copy)->GetBlockTypes();
    ASSERT_EQ(Rtl::As<IEMList>(copied)->GetCount(), 2);
    EXPECT_EQ(copied->ById("bt96s")->GetRowCount(), 8);
}

// Covers the step from the model's block type to the plain record that the device layer uses.
// AssignTo works on classes and not on interfaces, so the record is first asked for its object and
// that object is then cast to TPersistent.
TEST_F(PlateFamilyModel, ABlockTypeFillsTheDevicesRecord) {
    Intf<IVKTBlockType> bt = BlockType(16, 24, "bt384TC5");
    bt->SetReactionVolumeDefault(12);
    bt->SetDiagCrosstalkCoefficient(0.004);
    Intf<intVKTDevice::IBlockType> record(Rtl::New<impVKTDevice::TBlockType>());
    Rtl::As<IEMRoot>(bt)->AssignTo(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IIntfPersistent>(record)->GetAsObject()));
    EXPECT_EQ(record->GetId(), "bt384TC5");
    // The record is asked for the number of wells: 16 rows times 24 columns make 384.
    EXPECT_EQ(record->GetSampleCount(), 384);
    EXPECT_EQ(record->GetReactionVolumeDefault(), 12);
    EXPECT_DOUBLE_EQ(record->GetDiagCrosstalkCoefficient(), 0.004);
}

// ---- The instrument

TEST_F(PlateFamilyModel, ANewPlateInstrumentHasItsDefaults) {
    Intf<IEMRoot> made_ = Make("VKTInstrument");
    Intf<IVKTInstrument> instrument = Rtl::As<IVKTInstrument>(made_);
    Intf<DeviceModel::intZDInstrument::IEMInstrument> entity = Rtl::As<DeviceModel::intZDInstrument::IEMInstrument>(instrument);
    // These are the values of an instrument that nobody has configured or connected. The stream
    // test relies on them too: barcode use is on and the sensor is psWhite before an older stream
    // is read, which is how it can tell that missing keys change both.
    EXPECT_EQ(instrument->GetPlateSensor(), intVKTExpModel::psWhite);
    EXPECT_TRUE(instrument->GetUseBarCode());
    EXPECT_EQ(instrument->GetBlockCyclerID(), "");
    EXPECT_EQ(instrument->GetBlockSerialNumber(), "");
    EXPECT_EQ(instrument->GetIPAddress(), DefaultInstrumentAddressFallback);
    // The port name is put together from a fixed prefix and the instrument's address, so code that
    // looks up a port by name depends on this exact form.
    EXPECT_EQ(entity->GetIOPortName(), std::string("VKT on ") + DefaultInstrumentAddressFallback);
    // A new instrument already has a block type object, but an empty one. Code may ask for it
    // without a null check and has to look at the id or the grid to learn whether a real block is
    // known.
    ASSERT_TRUE(instrument->GetBlockType());
    EXPECT_EQ(instrument->GetBlockType()->GetId(), "");
    EXPECT_EQ(entity->GetSampleContainer()->GetSampleCount(), 0);
    EXPECT_TRUE(Rtl::Supports<IVKTTray>(entity->GetSampleContainer()));
    // The tray holds 384 entries from the start, the family's greatest sample count, while its
    // sample count is still 0. The number of list entries thus does not say how many wells the
    // block has.
    EXPECT_EQ(Rtl::As<IEMList>(entity->GetSampleContainer())->GetCount(), 384);
    EXPECT_FALSE(entity->GetSynchronousConnect());
    EXPECT_TRUE(instrument->GetDevice());
    EXPECT_EQ(instrument->GetInstrumentVersionInfo(), "Not Connected");
    EXPECT_EQ(instrument->GetPlateType(), intVKTDevice::hptUnknown);
    // The configuration reached the device: an unknown log level is operator advice, "yes" is not "1".
    EXPECT_EQ(instrument->GetDevice()->GetLogLevel(), intVKTDevice::imkOperatorAdvice);
    EXPECT_FALSE(instrument->GetDevice()->GetEnableCrosstalkCorrection());
    EXPECT_EQ(instrument->GetDevice()->GetCrosstalkIterations(), 7);
    EXPECT_TRUE(Obj<TVKTInstrument>(Rtl::As<IEMRoot>(instrument))->ValidateContainerID(""));

    TChanges changes;
    Rtl::As<IEMRoot>(instrument)->AddModifiedHandler(changes.Handler());
    // Setting the present address again announces nothing. The two lamp thresholds that follow
    // announce nothing either, although values are set, so a listener cannot rely on a notice for
    // them. Three names remain out of six calls.
    instrument->SetIPAddress(DefaultInstrumentAddressFallback);
    instrument->SetLampIntensityThreshold(5);
    instrument->SetLampLifeTimeThreshold(7);
    instrument->SetIPAddress("10.1.2.3");
    instrument->SetUseBarCode(false);
    instrument->SetPlateSensor(intVKTExpModel::psClear);
    Rtl::As<IEMRoot>(instrument)->RemoveModifiedHandler(changes.Handler());
    EXPECT_EQ(changes.Names, (std::vector<std::string>{"IPAddress", "UseBarCode", "PlateSensor"}));
    // The published properties answer by name.
    Rtl::TObject* object = made_->GetObject();
    // Property access by name works on the class object and not on an interface. Enumerations and
    // booleans come back as ordinal numbers, which is why the barcode switch that was turned off
    // reads as 0.
    EXPECT_EQ(Rtl::GetStrProp(object, Rtl::GetPropInfo(object, "IPAddress")), "10.1.2.3");
    EXPECT_EQ(Rtl::GetOrdProp(object, Rtl::GetPropInfo(object, "PlateSensor")), intVKTExpModel::psClear);
    EXPECT_EQ(Rtl::GetOrdProp(object, Rtl::GetPropInfo(object, "UseBarCode")), 0);
    EXPECT_EQ(Rtl::GetStrProp(object, Rtl::GetPropInfo(object, "InstrumentVersionInfo")), "Not Connected");
    Rtl::TObject* blockType = Rtl::As<IEMRoot>(instrument->GetBlockType())->GetObject();
    EXPECT_EQ(Rtl::GetStrProp(blockType, Rtl::GetPropInfo(blockType, "TypeDescription")), "(unknown)");

    // A progress message becomes an information event.
    const int before = Events->GetCount();
    // The description has to be the bare text. The three numbers passed along with the message do
    // not appear in it.
    instrument->HandleProgressMsg(1, 50, 2, "Heating lid");
    ASSERT_EQ(Events->GetCount(), before + 1);
    Intf<INelkoAppEvent> event = Rtl::As<INelkoAppEvent>(Events->GetItems(before));
    EXPECT_EQ(event->GetAlertType(), atInformation);
    EXPECT_EQ(event->GetDescription(), "Heating lid");
    EXPECT_EQ(event->GetCategory(), "Instrument Message");
    EXPECT_TRUE(Obj<TVKTInstrument>(Rtl::As<IEMRoot>(instrument))->ValidateContainerID("anything"));
}

// The configuration's default firmware version "0" names none: with the check off an instrument is still made;
// with the check on, no version to compare against is an error.
TEST_F(PlateFamilyModel, TheDefaultFirmwareVersionIsUsableOnlyWithTheCheckOff) {
    // The values are changed after the extension was loaded, and the next instrument already feels
    // them: the firmware settings are read when an instrument is made. With the check on, the
    // exception leaves the creation itself, so the caller gets no instrument at all.
    Intf<IVodConfigFolder> config = Framework.ConfigFolder("VKT_Experiment_Model");
    config->SetValueByName("FWRequiredVersion", "0");
    EXPECT_TRUE(Rtl::As<IVKTInstrument>(Make("VKTInstrument"))->GetDevice());
    config->SetValueByName("FWVersionCheck", "1");
    EXPECT_THROW(Make("VKTInstrument"), Rtl::Exception);
}

TEST_F(PlateFamilyModel, TheInstrumentStreamsItsFieldsAndTakesDefaultsForMissingKeys) {
    // Needed before the lookup of "bt96TC5" below, which goes through the container that this call
    // hands to the extension.
    SetUpBlockTypes();
    Intf<IEMRoot> made = Make("VKTInstrument");
    Intf<IVKTInstrument> instrument = Rtl::As<IVKTInstrument>(made);
    instrument->SetIPAddress("10.0.0.7");
    instrument->SetBlockCyclerID("BC-1");
    instrument->SetBlockSerialNumber("BSN-9");
    instrument->SetPlateSensor(intVKTExpModel::psMixed);
    instrument->SetBlockType(Extension->GetBlockTypeContainer()->GetBlockTypes()->ById("bt96TC5").get());
    const std::string xml = Xml(made.get());
    // The names are searched with their quotation marks, so a longer key that merely contains one
    // of them does not count as a match.
    for (const char* key : {"IPAddress", "BlockCyclerID", "BlockSerialNumber", "LampIntensity", "LampLifetime",
                            "UseBarCode", "PlateSensor"})
        EXPECT_NE(xml.find(std::string("\"") + key + "\""), std::string::npos) << key;
    EXPECT_NE(xml.find("bt96TC5"), std::string::npos);
    // The sensor is stored by the name of its value and not by its number, so the names of the
    // enumeration are part of the stored form.
    EXPECT_NE(xml.find("psMixed"), std::string::npos);

    Intf<IEMRoot> back = Make("VKTInstrument");
    Read(xml, back.get());
    Intf<IVKTInstrument> copy = Rtl::As<IVKTInstrument>(back);
    EXPECT_EQ(copy->GetIPAddress(), "10.0.0.7");
    EXPECT_EQ(copy->GetBlockCyclerID(), "BC-1");
    EXPECT_EQ(copy->GetBlockSerialNumber(), "BSN-9");
    EXPECT_EQ(copy->GetPlateSensor(), intVKTExpModel::psMixed);
    EXPECT_TRUE(copy->GetUseBarCode());
    EXPECT_EQ(copy->GetBlockType()->GetId(), "bt96TC5");
    // The full stream carries the grid of the block type along with its id: the new instrument
    // started with an empty block type and has 8 rows after reading.
    EXPECT_EQ(copy->GetBlockType()->GetRowCount(), 8);

    // An older stream without the barcode and sensor keys.
    const std::string older = Without(Without(xml, "UseBarCode"), "PlateSensor");
    ASSERT_EQ(older.find("UseBarCode"), std::string::npos);
    Intf<IEMRoot> old = Make("VKTInstrument");
    Read(older, old.get());
    // A missing key does not leave the present value alone: before reading, the instrument had
    // barcode use on and the sensor psWhite, and reading turns them into false and psUnknown. The
    // test ID of a plate sample behaves the other way and is kept when its key is missing.
    EXPECT_FALSE(Rtl::As<IVKTInstrument>(old)->GetUseBarCode());
    EXPECT_EQ(Rtl::As<IVKTInstrument>(old)->GetPlateSensor(), intVKTExpModel::psUnknown);

    // Assign from another plate instrument keeps this one's barcode use and sensor.
    Intf<IEMRoot> target = Make("VKTInstrument");
    // The target gets values that differ from the source, which has barcode use on and the sensor
    // psMixed. After the assignment it can thus be seen that address and cycler ID were taken over
    // and these two were not.
    Rtl::As<IVKTInstrument>(target)->SetUseBarCode(false);
    Rtl::As<IVKTInstrument>(target)->SetPlateSensor(intVKTExpModel::psClear);
    target->Assign(dynamic_cast<Rtl::TPersistent*>(made->GetObject()));
    EXPECT_EQ(Rtl::As<IVKTInstrument>(target)->GetIPAddress(), "10.0.0.7");
    EXPECT_EQ(Rtl::As<IVKTInstrument>(target)->GetBlockCyclerID(), "BC-1");
    EXPECT_FALSE(Rtl::As<IVKTInstrument>(target)->GetUseBarCode());
    EXPECT_EQ(Rtl::As<IVKTInstrument>(target)->GetPlateSensor(), intVKTExpModel::psClear);
}

// An instrument depends on its family's extension while it is being made. The test removes the
// service and then asks for an instrument in two ways: through the class registry, where its id
// has gone, and through the class itself, where creation has to raise.
TEST_F(PlateFamilyModel, AnInstrumentCannotBeMadeWithoutTheFamilysExtension) {
    ASSERT_TRUE(Framework.Unload("VKT_Experiment_Model"));
    // Drops the reference to the service that has just been unloaded. From here on Service() would
    // return null, so nothing below may use it.
    Extension = nullptr;
    // The unloaded service gave back the instrument's class id as well.
    EXPECT_FALSE(Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry())->GetClassList()->FindObjectClass(std::string("VKTInstrument")));
    const std::string message = TnTest::MessageOf<Rtl::Exception>([&] {
        // Creation from the class needs no class id in the registry, so this reaches the
        // instrument's own start-up, which fails because its service cannot be found.
        intDUDuvModelSvc::ExpModel()->CreateObject(&TVKTInstrument::StaticClass(), nullptr, std::string());
    });
    EXPECT_EQ(message.rfind("Service ", 0), 0u) << message;
    EXPECT_NE(message.find(" not found."), std::string::npos) << message;
}

// ---- Logs

TEST_F(PlateFamilyModel, TheOperationLogKeepsTheTenNewestRunsWithTheirPackets) {
    Intf<IEMRoot> made = Make("TVKTOperationLog");
    Intf<IVKTOperationLog> log = Rtl::As<IVKTOperationLog>(made);
    Intf<DeviceModel::intZDInstrument::IEMOperationLog> base = Rtl::As<DeviceModel::intZDInstrument::IEMOperationLog>(made);
    // Eleven runs for a log of ten: when the last is added, "Run 0" drops out at the front. Index
    // 0 is then "Run 1" and index 9 is "Run 10" with the id EXP10. The new entry goes to the end
    // and becomes the active one.
    for (int run = 0; run < 11; ++run) {
        // Ends the previous entry before a new one is made. In the first round the log is still
        // empty, so the call also has to work without an active entry.
        base->Deactivate();
        log->CreateLogItem("Run " + std::to_string(run), "ann", 96, "EXP" + std::to_string(run), {0, 46000.0 + run});
        EXPECT_LE(base->GetCount(), 10);
        EXPECT_TRUE(base->GetIsActive());
        EXPECT_EQ(base->GetActiveLog()->GetExperimentName(), "Run " + std::to_string(run));
    }
    EXPECT_EQ(base->GetCount(), 10);
    EXPECT_EQ(base->GetItems(0)->GetExperimentName(), "Run 1");
    EXPECT_EQ(base->GetItems(9)->GetExperimentObjectId(), "EXP10");

    Intf<IVKTOperationLogItem> active = Rtl::As<IVKTOperationLogItem>(base->GetActiveLog());
    Intf<intVKTDevice::IVKTDataPacket> sent(Rtl::New<impVKTDataPacket::TVKTSendPacket>());
    sent->SetMsgId(301);
    sent->SetParams("program 1");
    Intf<intVKTDevice::IVKTDataPacket> received(Rtl::New<impVKTDataPacket::TVKTRecvPacket>());
    received->SetMsgId(201);
    received->SetParams("acq 4");
    Intf<DeviceModel::intZDInstrument::IEMCommLog> comm = base->GetActiveLog()->GetCommLog();
    // The log announces the insert that marks it changed; later packets find it changed already.
    TChanges changes;
    // Clears the mark left by earlier changes. Without this the log would count as changed
    // already, and by the rule above the first packet would announce nothing.
    Rtl::As<IEMRoot>(comm)->ClearModified();
    Rtl::As<IEMRoot>(comm)->AddModifiedHandler(changes.Handler());
    active->Log(sent.get());
    active->Log(received.get());
    Rtl::As<IEMRoot>(comm)->RemoveModifiedHandler(changes.Handler());
    // Two packets but one pair of notices: the first insert marks the log as changed and the
    // second finds it marked. A listener that wants to follow the packets one by one has to ask
    // for the count.
    EXPECT_EQ(changes.Names, (std::vector<std::string>{"Count", "CommItems"}));
    EXPECT_TRUE(Rtl::As<IEMRoot>(comm)->GetIsModified());
    ASSERT_EQ(comm->GetCount(), 2);
    // The casts are not checked at run time, so they rely on the plate log creating its entries as
    // TVKTCommItem2. The order of the entries is the order in which the packets were logged.
    auto* first = static_cast<TVKTCommItem2*>(comm->GetItems(0));
    auto* second = static_cast<TVKTCommItem2*>(comm->GetItems(1));
    EXPECT_EQ(first->GetMsgId(), 301);
    EXPECT_EQ(first->GetParams(), "program 1");
    EXPECT_EQ(first->Sender, DeviceModel::intZDInstrument::csComputer);
    EXPECT_EQ(second->GetMsgId(), 201);
    EXPECT_EQ(second->Sender, DeviceModel::intZDInstrument::csComputer);
}

// Writes an error, reads it back, and then reads the same stream without its message id. The
// second reader holds 9 beforehand, so the expected 0 shows that a missing key resets the value
// and does not leave the old one.
TEST_F(PlateFamilyModel, AnInstrumentErrorKeepsItsMessageIdInTheStream) {
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&TVKTInstrumentError::StaticClass(), nullptr, "");
    Rtl::As<IVKTInstrumentError>(made)->SetMsgId(5);
    Rtl::As<DeviceModel::intZDInstrument::IEMInstrumentError>(made)->SetMsg("Channel: -1, Params: x");
    const std::string xml = Xml(made.get());
    Intf<IEMRoot> copy = intDUDuvModelSvc::ExpModel()->CreateObject(&TVKTInstrumentError::StaticClass(), nullptr, "");
    Read(xml, copy.get());
    EXPECT_EQ(Rtl::As<IVKTInstrumentError>(copy)->GetMsgId(), 5);
    const std::string without = Without(xml, "MsgId");
    ASSERT_EQ(without.find("MsgId"), std::string::npos);
    Intf<IEMRoot> older = intDUDuvModelSvc::ExpModel()->CreateObject(&TVKTInstrumentError::StaticClass(), nullptr, "");
    Rtl::As<IVKTInstrumentError>(older)->SetMsgId(9);
    Read(without, older.get());
    EXPECT_EQ(Rtl::As<IVKTInstrumentError>(older)->GetMsgId(), 0);
}

TEST_F(PlateFamilyModel, ControllerErrorsAndInstrumentMessagesReachTheLogs) {
    Intf<IEMRoot> made = Make("VKTInstrument");
    auto* instrument = Obj<TVKTInstrument>(made);
    Intf<intVKTDevice::IVKTDataPacket> packet(Rtl::New<impVKTDataPacket::TVKTRecvPacket>());
    // The parts of the controller's packet go to different places: the message id becomes the id
    // of the error entry, and the parameters are put unchanged into the text after the channel.
    packet->SetMsgId(5);
    packet->SetParams("17;3");
    instrument->HandleControllerError(nullptr, packet.get());
    Intf<DeviceModel::intZDInstrument::IEMInstrumentErrorLog> errors = instrument->GetErrorLog();
    ASSERT_EQ(errors->GetCount(), 1);
    EXPECT_EQ(errors->GetItems(0)->GetMsg(), "Channel: -1, Params: 17;3");
    EXPECT_EQ(Rtl::As<IVKTInstrumentError>(errors->GetItems(0))->GetMsgId(), 5);
    EXPECT_TRUE(Rtl::Supports<IVKTInstrumentErrorLog>(errors));

    // Maps the kind of an instrument message to the alert type of its event. Trace messages are
    // not put into the event log, so the last row checks just that the count stays the same and
    // its alert type is not looked at.
    struct TCase {
        intVKTDevice::TInstrumentMsgKind Kind;
        bool Logged;
        TEventAlertType Alert;
    } cases[] = {{intVKTDevice::imkOperatorAdvice, true, atInformation},
                 {intVKTDevice::imkWarning, true, atWarning},
                 {intVKTDevice::imkError, true, atError},
                 {intVKTDevice::imkTraceRtMessage, false, atLog}};
    for (const auto& row : cases) {
        // Taken anew for each row, because the rows before have added their own events to the same
        // log.
        const int before = Events->GetCount();
        Intf<intVKTDevice::IInstrumentMsgPacket> message(Rtl::New<impVKTDataPacket::TInstrumentMsgPacket>());
        message->SetKind(row.Kind);
        message->SetDescr("Lid open");
        message->SetMsgId(77);
        instrument->HandleInstrumentMsg(message.get());
        ASSERT_EQ(Events->GetCount(), before + (row.Logged ? 1 : 0)) << int(row.Kind);
        if (!row.Logged) continue;
        Intf<INelkoAppEvent> event = Rtl::As<INelkoAppEvent>(Events->GetItems(Events->GetCount() - 1));
        EXPECT_EQ(event->GetAlertType(), row.Alert);
        EXPECT_EQ(event->GetDescription(), "Lid open");
        EXPECT_EQ(event->GetCategory(), "Instrument Message");
        // The packet's message id travels as the event type, and the source is the name of the
        // class, so filters on the event log can use both.
        EXPECT_EQ(event->GetEventType(), 77);
        EXPECT_EQ(event->GetSource(), "TVKTInstrument");
    }
}

// ---- Experiment classes

TEST_F(PlateFamilyModel, PlateChannelsDefaultsClearingAndStreams) {
    Intf<IEMRoot> made = Make("VKTChannel");
    Intf<IVKTChannel> channel = Rtl::As<IVKTChannel>(made);
    // Defaults and cleared values differ: ApplyDefault gives integration times of 250 and 1000,
    // while Clear sets both to 0. The two factors are 1.0 after Clear, so a multiplication by them
    // changes nothing.
    made->ApplyDefault();
    EXPECT_EQ(channel->GetIntegrationTime(), 250);
    EXPECT_EQ(channel->GetMaxIntegrationTime(), 1000);
    made->Clear(false, true);
    EXPECT_EQ(channel->GetIntegrationTime(), 0);
    EXPECT_EQ(channel->GetMaxIntegrationTime(), 0);
    EXPECT_DOUBLE_EQ(channel->GetMeltFactor(), 1.0);
    EXPECT_DOUBLE_EQ(channel->GetQuantFactor(), 1.0);
    channel->SetIntegrationTime(120);
    // An explicit zero has to survive the stream. The copy starts with a factor of 3 and must end
    // with 0, so the writer may not leave the value out and the reader may not take zero for "not
    // given".
    channel->SetQuantFactor(0);
    channel->SetMeltFactor(2.5);
    const std::string xml = Xml(made.get());
    EXPECT_NE(xml.find("QuantFactor"), std::string::npos);
    Intf<IEMRoot> copy = Make("VKTChannel");
    Rtl::As<IVKTChannel>(copy)->SetQuantFactor(3);
    Read(xml, copy.get());
    EXPECT_EQ(Rtl::As<IVKTChannel>(copy)->GetIntegrationTime(), 120);
    EXPECT_DOUBLE_EQ(Rtl::As<IVKTChannel>(copy)->GetQuantFactor(), 0.0);
    EXPECT_DOUBLE_EQ(Rtl::As<IVKTChannel>(copy)->GetMeltFactor(), 2.5);
    TChanges changes;
    made->AddModifiedHandler(changes.Handler());
    // The time is 120 already, so this call is silent. Just the changed maximum is announced,
    // under its stream name MaxIntgrTime.
    channel->SetIntegrationTime(120);
    channel->SetMaxIntegrationTime(900);
    made->RemoveModifiedHandler(changes.Handler());
    EXPECT_EQ(changes.Names, std::vector<std::string>{"MaxIntgrTime"});
}

TEST_F(PlateFamilyModel, PlateFormatsTotalIntegrationTimeAndEquality) {
    // Builds formats that are equal except for the measuring mode passed in, so a difference found
    // by Equals further down can come from the mode alone.
    auto make = [&](intVKTDevice::TMeasuringMode mode) {
        Intf<IEMRoot> made = Make("VKTDetectionFormat");
        Intf<IChannelList> list = Rtl::As<IChannelList>(made);
        for (int time : {100, 200, 300, 400}) {
            Intf<IChannel> channel = list->AddNewChannel("C" + std::to_string(time));
            Rtl::As<IVKTChannel>(channel)->SetIntegrationTime(time);
            // The fourth channel is switched off. It has the longest time, so it would show
            // clearly in the sum: the expected total contains neither its 400 nor a filter change
            // for it.
            channel->SetActive(time != 400);
        }
        Rtl::As<IVKTDetectionFormat>(made)->SetMeasuringMode(mode);
        return made;
    };
    Intf<IEMRoot> a = make(intVKTDevice::hmmDynamic);
    // 0.5 s of filter change per active channel: 100 + 200 + 300 + 3 x 500.
    EXPECT_EQ(Rtl::As<IVKTDetectionFormat>(a)->GetTotalIntegrationTime(), 2100);
    EXPECT_TRUE(Rtl::Supports<IVKTChannel>(Rtl::As<IVKTDetectionFormat>(a)->GetVKTChannelItems(0)));
    Intf<IEMRoot> b = make(intVKTDevice::hmmDynamic);
    Intf<IEMRoot> c = make(intVKTDevice::hmmManual);
    // Equals compares contents: a and b are two separate objects with the same channels and the
    // same mode. The format c has the same channels too and differs by its mode, which is enough
    // to make it unequal.
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(a)->Equals(Rtl::As<IIntfPersistent>(b).get()));
    EXPECT_FALSE(Rtl::As<IIntfPersistent>(a)->Equals(Rtl::As<IIntfPersistent>(c).get()));
    // The measuring mode travels by name.
    const std::string xml = Xml(a.get());
    EXPECT_NE(xml.find("hmmDynamic"), std::string::npos);
    Intf<IEMRoot> copy = Make("VKTDetectionFormat");
    Read(xml, copy.get());
    EXPECT_EQ(Rtl::As<IVKTDetectionFormat>(copy)->GetMeasuringMode(), intVKTDevice::hmmDynamic);
    // A cleared format takes the extension's default mode (Automatic configured, but not visible: Manual).
    a->Clear(false, true);
    EXPECT_EQ(Rtl::As<IVKTDetectionFormat>(a)->GetMeasuringMode(), intVKTDevice::hmmManual);
}

TEST_F(PlateFamilyModel, PlateSamplesIdsOrderAndStreams) {
    Intf<IEMRoot> made = Make("VKTSample");
    Intf<IVKTSample> sample = Rtl::As<IVKTSample>(made);
    TChanges changes;
    made->AddModifiedHandler(changes.Handler());
    // A new sample has an empty ID, so setting an empty one changes nothing and is not announced.
    // That leaves two names for three calls.
    sample->SetSampleID("");
    sample->SetSampleID("S-17");
    sample->SetTestID("T-1");
    made->RemoveModifiedHandler(changes.Handler());
    EXPECT_EQ(changes.Names, (std::vector<std::string>{"VKTSampleID", "VKTTestID"}));
    // The sample ID is the value by which a plate sample is matched, so a change to what
    // SetSampleID stores also changes which samples are found to belong together.
    EXPECT_EQ(Rtl::As<IEMSample>(made)->GetMatchingValue(), "S-17");
    Intf<IEMRoot> other = Make("VKTSample");
    Obj<impVKTExpModel::TVKTSample>(made)->AssignSimplePropsTo(Rtl::As<IEMSample>(other).get());
    EXPECT_EQ(Rtl::As<IVKTSample>(other)->GetSampleID(), "S-17");
    EXPECT_EQ(Rtl::As<IVKTSample>(other)->GetTestID(), "T-1");

    const std::string xml = Xml(made.get());
    Intf<IEMRoot> copy = Make("VKTSample");
    Read(xml, copy.get());
    EXPECT_EQ(Rtl::As<IVKTSample>(copy)->GetSampleID(), "S-17");
    EXPECT_EQ(Rtl::As<IVKTSample>(copy)->GetTestID(), "T-1");
    const std::string without = Without(xml, "VKTTestID");
    ASSERT_EQ(without.find("VKTTestID"), std::string::npos);
    Intf<IEMRoot> keeps = Make("VKTSample");
    // The stream read next lacks the test ID, and the reader keeps the one it has. This differs
    // from the instrument's barcode and sensor keys and from the error's message id, which a
    // missing key resets.
    Rtl::As<IVKTSample>(keeps)->SetTestID("kept");
    Read(without, keeps.get());
    EXPECT_EQ(Rtl::As<IVKTSample>(keeps)->GetTestID(), "kept");

    // The rank counts down the columns with 26 places per column, whatever the block: A2 is 1 * 26
    // + 0 = 26 and C3 is 2 * 26 + 2 = 54. Incomplete or unreadable positions rank 0, the same as
    // A1, and raise nothing, so sorting copes with samples that have no valid position yet.
    struct TCase {
        const char* Pos;
        std::int32_t Rank;
    } cases[] = {{"A1", 0}, {"B1", 1}, {"P1", 15}, {"A2", 26}, {"C3", 54}, {"A", 0}, {"", 0}, {"Ax", 0}};
    for (const auto& row : cases) {
        Rtl::As<IEMSample>(made)->SetPosAsStr(row.Pos);
        EXPECT_EQ(Rtl::As<IEMSample>(made)->Order(ssoColRow), row.Rank) << row.Pos;
    }
}

TEST_F(PlateFamilyModel, TheFamilysClassesAreRegisteredAndTheWarningArticleAsksToContinue) {
    Intf<ISchemaRegistryImpl> schema = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    ASSERT_TRUE(schema);
    // These ids are what streams and CreateObject use to find the classes, so a renamed id would
    // leave existing streams without a class to read them with.
    for (const char* id : {"VKTInstrument", "TVKTOperationLog", "TVKTOperationLogItem", "TVKTInstrumentErrorLog",
                           "VKTInstrumentDetector", "VKTInstrumentSubClass", "TVKTInstrumentError", "VKTBlockType",
                           "BlockTypes", "BlockTypeContainer", "VKTExperiment", "VKTSample", "VKTDetectionFormat",
                           "VKTDetectionFormat2", "VKTChannel", "VKTSelectorInfo", "VKTSampleID", "VKTSamplePrepNotes"})
        EXPECT_TRUE(schema->GetClassList()->FindObjectClass(std::string(id))) << id;
    EXPECT_EQ(Rtl::As<IService>(Extension)->GetVersionDescription(), "VKT Experiment Model");
    EXPECT_EQ(Extension->GetExperimentObjectClass()->GetName(), "VKTExperiment");
    // The two limits meet other places in the family: 6 is also the channel count of the default
    // sub class when no format container is given, and 384 is the length of a new instrument's
    // tray.
    EXPECT_EQ(Extension->GetMaxChannelCount(), 6);
    EXPECT_EQ(Extension->GetMaxSampleCount(), 384);

    Intf<impVKTExpModel::TVKTInstrumentPreRunWarning> warning(
        Rtl::New<impVKTExpModel::TVKTInstrumentPreRunWarning>("VKT_Experiment_Model", "Instrument Warning", "Plate?", 0));
    // The article starts out with consent. A warning that no subscriber handles therefore lets the
    // run go on, and a subscriber has to set the answer to false in order to stop it.
    EXPECT_TRUE(warning->GetOkayToContinue());
    EXPECT_EQ(warning->GetWarningMessage(), "Plate?");
    EXPECT_EQ(warning->GetName(), "Instrument Warning");
    warning->SetOkayToContinue(false);
    EXPECT_FALSE(warning->GetOkayToContinue());
}

TEST_F(PlateFamilyModel, PacketsAreLoggedOnlyWhileConnectedWithAnActiveRunEntry) {
    Intf<IEMRoot> made = Make("VKTInstrument");
    auto* instrument = Obj<TVKTInstrument>(made);
    Intf<intVKTDevice::IVKTDataPacket> packet(Rtl::New<impVKTDataPacket::TVKTSendPacket>());
    packet->SetMsgId(7);
    // No run entry: nothing to log into.
    instrument->SetState(DeviceModel::intZDInstrument::isConnected);
    // With no run entry the packet is dropped quietly: no exception, and no entry is created for
    // it. Of the three packets handled while connected, two end up in the log.
    instrument->HandlePacketSend(nullptr, packet.get());
    EXPECT_FALSE(instrument->GetActiveOpLog());
    Rtl::As<IVKTOperationLog>(instrument->GetOperationLog())->CreateLogItem("Run", "ann", 1, "E", {0, 46000.0});
    instrument->HandlePacketSend(nullptr, packet.get());
    instrument->HandlePacketReceived(nullptr, packet.get());
    Intf<DeviceModel::intZDInstrument::IEMCommLog> comm = instrument->GetOperationLog()->GetActiveLog()->GetCommLog();
    EXPECT_EQ(comm->GetCount(), 2);
    // Disconnected: packets are not recorded.
    instrument->SetState(DeviceModel::intZDInstrument::isDisconnected);
    instrument->HandlePacketReceived(nullptr, packet.get());
    EXPECT_EQ(comm->GetCount(), 2);
}

TEST_F(PlateFamilyModel, AnUnconfiguredDeviceBlockTypeLeavesTheInstrumentWithoutOne) {
    SetUpBlockTypes();
    Intf<IEMRoot> made = Make("VKTInstrument");
    auto* instrument = Obj<TVKTInstrument>(made);
    // This is the record that the device itself holds. It is fetched once and read again after
    // each step, so HandleInitializeBlockType has to fill this object and may not replace it by
    // another.
    Intf<intVKTDevice::IBlockType> record = instrument->GetDevice()->GetBlockType();
    // The first half of a two-step exchange: the handler looks the id up among the configured
    // block types and fills the device's record. UpdateBlockType then brings the instrument's own
    // block type into line with the record, so the second call has to follow the first.
    instrument->HandleInitializeBlockType(nullptr, "bt384TC5");
    EXPECT_EQ(record->GetId(), "bt384TC5");
    EXPECT_EQ(record->GetSampleCount(), 384);
    instrument->UpdateBlockType();
    EXPECT_EQ(instrument->GetBlockType()->GetId(), "bt384TC5");
    // The configuration knows "bt96TC5" and "bt384TC5" but not this id. The record is emptied and
    // does not keep the 384 wells of the block before, so no run can be planned for a block that
    // is not there.
    instrument->HandleInitializeBlockType(nullptr, "bt384S");
    EXPECT_EQ(record->GetId(), "");
    EXPECT_EQ(record->GetSampleCount(), 0);
    instrument->UpdateBlockType();
    EXPECT_EQ(instrument->GetBlockType()->GetId(), "");

    // The recovery question goes to the handler with everything but the state.
    struct TRecovery {
        std::string Seen;
        void Verify(IVKTInstrument* inst, bool has, const std::string& id, std::int32_t idx, std::int32_t packets) {
            Seen = (inst ? "inst " : "none ") + std::to_string(has) + " " + id + " " + std::to_string(idx) + " " +
                   std::to_string(packets);
        }
    } recovery;
    instrument->SetOnVerifyRecoverData(TVKTRecoverInstrDataMethod::Bind<&TRecovery::Verify>(&recovery));
    // The state, the first argument, is not part of what the handler receives. The flag, the
    // experiment id and the two numbers arrive unchanged and in this order, after the instrument
    // itself.
    instrument->HandleCheckRecoverData(intVKTDevice::hgsRun, true, "EXP-4", 12, 3);
    EXPECT_EQ(recovery.Seen, "inst 1 EXP-4 12 3");
}

TEST_F(PlateFamilyModel, PlateAcquisitionRecordsAddTheirColumnsAndStreamThem) {
    intVKTExpModel::TVKTAcquisition a;
    // Has to come before the values are set, since it determines how many fluorescence fields the
    // record has. The reader b further down is given the same count before it loads, so that both
    // records have the same layout.
    a.SetChannelCount(2);
    a.SetRawFluor(0, 1.5);
    a.SetRawFluor(1, 2.5);
    a.SetIntgrTime(250);
    a.SetRefValue(0.75);
    const TAcqColInfoDynArray columns = a.GetColumnInfoArray();
    // The plain record with the same two channels is the yardstick. The plate's record may differ
    // from it by its two columns at the end and by nothing else in number and size.
    const T8ByteFluorAcquisition base(2);
    const TAcqColInfoDynArray baseColumns = base.GetColumnInfoArray();
    ASSERT_EQ(columns.size(), baseColumns.size() + 2);
    EXPECT_EQ(columns[columns.size() - 2].Name, "IntgrTime");
    EXPECT_EQ(columns[columns.size() - 2].Width, 2);
    EXPECT_EQ(columns.back().Name, "RefValue");
    EXPECT_EQ(columns.back().Width, 8);
    EXPECT_EQ(a.FieldCount(), base.FieldCount() + 2);
    // The two additional fields take 2 bytes for the integration time and 8 bytes for the
    // reference value, which makes 10. Column widths, field count and record size are calculated
    // separately and have to agree with one another.
    EXPECT_EQ(a.RecordSize(), base.RecordSize() + 10);
    // The caller provides the array, sized by FieldCount, and GetFieldRefs fills it with pointers
    // to the record's own fields and sets the count. The pointers carry no type: a reader has to
    // cast by the column width, here a 16-bit integer and a double.
    TAcqFieldRefs refs(static_cast<std::size_t>(a.FieldCount()));
    std::int32_t count = 0;
    a.GetFieldRefs(refs, count);
    EXPECT_EQ(count, a.FieldCount());
    EXPECT_EQ(*static_cast<std::int16_t*>(refs[static_cast<std::size_t>(count) - 2]), 250);
    EXPECT_DOUBLE_EQ(*static_cast<double*>(refs[static_cast<std::size_t>(count) - 1]), 0.75);

    Rtl::TMemoryStream stream;
    a.SaveToStream(&stream);
    // The stream holds exactly the record, with no header or length in front of it. A reader
    // therefore has to know the layout beforehand.
    EXPECT_EQ(stream.Size(), a.RecordSize());
    stream.SetPosition(0);
    intVKTExpModel::TVKTAcquisition b;
    b.SetChannelCount(2);
    b.LoadFromStream(&stream);
    EXPECT_EQ(b.GetIntgrTime(), 250);
    EXPECT_DOUBLE_EQ(b.GetRefValue(), 0.75);
    EXPECT_DOUBLE_EQ(b.GetRawFluor(1), 2.5);
    // A record cut short is a read error.
    stream.SetSize(stream.Size() - 3);
    stream.SetPosition(0);
    EXPECT_THROW(b.LoadFromStream(&stream), Rtl::EReadError);
}

TEST_F(PlateFamilyModel, ThePlateExperimentMakesItsOwnLogItemsSelectorInfoAndRun) {
    Intf<IEMRoot> made = Make("VKTExperiment");
    ASSERT_TRUE(made);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(made);
    EXPECT_TRUE(Rtl::Supports<IVKTExperiment>(made));
    EXPECT_TRUE(Rtl::Supports<IATExperiment>(made));
    EXPECT_TRUE(Rtl::Supports<IVKTAcquisitionLogItem>(experiment->CreateAcquisitionLogItem()));
    EXPECT_TRUE(Rtl::As<IExperimentDataSource>(made)->GetRun());
    // The selector information comes from the experiment's data source and already has a block
    // type, although nobody has set one here.
    Intf<IVKTSelectorInfo> info = Rtl::Supports<IVKTSelectorInfo>(Rtl::As<IExperimentDataSource>(made)->GetSelectorInfo());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->GetBlockType()); // the plate run's program list hands on its block type

    // The selector information streams its block type as an embedded object.
    Intf<IEMRoot> selector = intDUDuvModelSvc::ExpModel()->CreateObject(&impVKTExpModel::TVKTSelectorInfo::StaticClass(), nullptr, "");
    // The block type is a temporary whose own reference ends with this statement. The stream is
    // written afterwards, so the selector information has to keep a reference of its own.
    Obj<impVKTExpModel::TVKTSelectorInfo>(selector)->SetBlockType(BlockType(16, 24, "bt384TC5").get());
    Intf<IEMRoot> copy = intDUDuvModelSvc::ExpModel()->CreateObject(&impVKTExpModel::TVKTSelectorInfo::StaticClass(), nullptr, "");
    Read(Xml(selector.get()), copy.get());
    ASSERT_TRUE(Rtl::As<IVKTSelectorInfo>(copy)->GetBlockType());
    EXPECT_EQ(Rtl::As<IVKTSelectorInfo>(copy)->GetBlockType()->GetColCount(), 24);

    // A plate channel hands its settings and filters to a run program's logical channel.
    Intf<IEMRoot> channel = Make("VKTChannel");
    Rtl::As<IVKTChannel>(channel)->SetIntegrationTime(300);
    Rtl::As<IVKTChannel>(channel)->SetMaxIntegrationTime(900);
    Rtl::As<IChannel>(channel)->SetEmissionWL(610);
    Rtl::As<IChannel>(channel)->SetExcitationWL(540);
    Intf<intVKTDevice::ILogicalChannel> logical(Rtl::New<impVKTProgram::TLogicalChannel>());
    // Goes from the model to the device layer in the same way as the block type does: AssignTo
    // needs the class object of the target. The new logical channel has to end up with filters for
    // both wavelengths, which the checks below read.
    channel->AssignTo(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IIntfPersistent>(logical)->GetAsObject()));
    EXPECT_EQ(logical->GetIntegrationTime(), 300);
    EXPECT_EQ(logical->GetMaxIntegrationTime(), 900);
    EXPECT_TRUE(logical->GetActive());
    ASSERT_TRUE(logical->GetEmissionFilter());
    EXPECT_EQ(logical->GetEmissionFilter()->GetWaveLength(), 610);
    EXPECT_EQ(logical->GetExcitationFilter()->GetWaveLength(), 540);
}

TEST_F(PlateFamilyModel, ThePlateSamplePropertiesAndTheirColumnsAreRegistered) {
    Intf<IPropertyTypeList> properties = intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties();
    ASSERT_TRUE(properties);
    for (const char* cls : {"VKTSampleID", "VKTSamplePrepNotes"}) {
        // Both properties are found by their class name but are hidden in the table and in the
        // selector, so registering them does not change what users see there.
        Intf<ISamplePropertyType> type = Rtl::Supports<ISamplePropertyType>(properties->FindByPropertyClass(cls));
        ASSERT_TRUE(type) << cls;
        EXPECT_FALSE(type->GetShowInTable());
        EXPECT_FALSE(type->GetShowInSelector());
    }
    Intf<IColumnImporters> importers = ColumnImporterRegistry()->GetImporters(SampleEditorImporterType);
    ASSERT_TRUE(importers);
    Intf<IColumnImporter> sampleId = importers->FindImporter("General:Sample ID");
    ASSERT_TRUE(sampleId);
    // A column with an empty cell still gets a good score, so samples without an ID do not spoil
    // the import of the others.
    EXPECT_EQ(sampleId->DataValidityScore({"x", ""}), cisGood);
    EXPECT_TRUE(importers->FindImporter("General:Sample Prep Notes"));
    Intf<IColumnExporters> exporters = ColumnExporterRegistry()->GetExporters(SampleEditorExporterType);
    int plateExporters = 0;
    // The exporters are walked by index and compared by column name. The count of two tells that
    // both columns are offered and also that a repeated registration has not doubled them.
    for (std::int32_t i = 0; i < exporters->GetCount(); ++i) {
        const std::string column = exporters->GetItems(i)->GetColumnName();
        if (column == "General:Sample ID" || column == "General:Sample Prep Notes") ++plateExporters;
    }
    EXPECT_EQ(plateExporters, 2);
    EXPECT_EQ(Make("VKTSampleID")->GetObject()->ClassName(), "TVKTSampleIDProperty");
}

// ---- The extension's configuration

TEST_F(PlateFamilyModel, TheExtensionTakesItsDefaultsFromTheConfiguration) {
    EXPECT_DOUBLE_EQ(Extension->GetAverageFilterPosChangeTime(), 0.5);
    EXPECT_FALSE(Extension->GetAutoMeasuringModeVisible());
    // The configuration names the automatic mode, but that mode is not visible, so the extension
    // falls back to manual. The last check of this test shows the other half: once the mode is
    // visible, the configured default is used.
    EXPECT_EQ(Extension->GetDefaultMeasuringMode(), intVKTDevice::hmmManual);
    EXPECT_TRUE(Extension->GetMetacallIDVisible());
    EXPECT_DOUBLE_EQ(Extension->GetMinAcqPerDegree(), 1.0);
    EXPECT_DOUBLE_EQ(Extension->GetMaxAcqPerDegree(), 100.0);
    EXPECT_EQ(Extension->GetMinTargetTemp("SYBR Green"), 55);
    // An entry named "Broken" and a name that is not there at all both give 37, so a caller gets a
    // usable temperature in either case and no exception.
    EXPECT_EQ(Extension->GetMinTargetTemp("Broken"), 37);
    EXPECT_EQ(Extension->GetMinTargetTemp("Unknown"), 37);

    // With automatic mode visible the configured default stays.
    Framework.ConfigFolder("VKT_Experiment_Model")->SetValueByName("AutoMeasuringModeVisible", "1");
    ASSERT_TRUE(Framework.Unload("VKT_Experiment_Model"));
    Extension = Rtl::Supports<IVKTExpModelExtension>(Framework.Load("VKT_Experiment_Model"));
    ASSERT_TRUE(Extension);
    EXPECT_TRUE(Extension->GetAutoMeasuringModeVisible());
    EXPECT_EQ(Extension->GetDefaultMeasuringMode(), intVKTDevice::hmmAutomatic);
}

TEST_F(PlateFamilyModel, BlockTypesMergeFromTheConfigurationWithVolumeWarnings) {
    // Drops what was reported while the services were loaded, so the two reports expected below
    // come from the merge alone.
    Framework.Errors->Reports.clear();
    SetUpBlockTypes();
    Intf<IBlockTypeList> list = Extension->GetBlockTypeContainer()->GetBlockTypes();
    ASSERT_EQ(Rtl::As<IEMList>(list)->GetCount(), 2);
    Intf<IVKTBlockType> small = list->ById("bt96TC5");
    // The configured values are a minimum of 20, a maximum of 10 and a default of 5. The minimum
    // is taken as given, the maximum is raised to 20 and the default then to 20 too, with one
    // report for each correction in that order. The merge goes on after a report and does not
    // refuse the block type.
    EXPECT_EQ(small->GetReactionVolumeMin(), 20);
    EXPECT_EQ(small->GetReactionVolumeMax(), 20);
    EXPECT_EQ(small->GetReactionVolumeDefault(), 20);
    EXPECT_DOUBLE_EQ(small->GetRampRateMaxUp(), 4.4);
    EXPECT_DOUBLE_EQ(small->GetDiagCrosstalkCoefficient(), 0.002);
    ASSERT_EQ(Framework.Errors->Reports.size(), 2u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 999u);
    EXPECT_EQ(Framework.Errors->Reports[0].Message,
              "For block type \"bt96TC5\", the ReactionVolumnMax value of 10 is less than the ReactionVolumnMin value "
              "of 20 in the configuration file. Setting the ReactionVolumnMax to ReactionVolumnMin.");
    EXPECT_EQ(Framework.Errors->Reports[1].Message,
              "For block type \"bt96TC5\", the ReactionVolumeDefault value of 5 is less than the ReactionVolumnMin "
              "value of 20 in the configuration file. Setting the ReactionVolumeDefault to ReactionVolumnMin.");
    // Merging again changes the same block types and adds none.
    Service()
        ->MergeBlockTypesFromConfig(list.get());
    EXPECT_EQ(Rtl::As<IEMList>(list)->GetCount(), 2);

    // The import instrument takes the first block type large enough.
    auto* service = Service();
    // For 96 samples the result is the block type with 384 wells although one with 96 exists. The
    // search takes the first entry of the list that is large enough and not the closest fit, so
    // the order of the block types in the configuration decides.
    Intf<IVKTInstrument> imported = Rtl::As<IVKTInstrument>(service->AcquireImportInstrument(nullptr, 96, 0));
    EXPECT_EQ(imported->GetBlockType()->GetId(), "bt384TC5");
    // No configured block type holds 500 samples. The caller still gets an instrument, one whose
    // block type has an empty id, and has to check for that.
    EXPECT_EQ(Rtl::As<IVKTInstrument>(service->AcquireImportInstrument(nullptr, 500, 0))->GetBlockType()->GetId(), "");

    // A strict value that is no number stops the merge with the conversion error.
    Framework.ConfigFolder("VKT_Experiment_Model")
        ->GetFolderByName("BlockTypes")
        ->GetFolderByName("bt96TC5")
        ->SetValueByName("RampRateMaxUp", "fast");
    // Unlike the volumes, which are corrected and reported, a ramp rate that cannot be read as a
    // number ends the merge with an exception that reaches the caller.
    EXPECT_THROW(service->MergeBlockTypesFromConfig(list.get()), Rtl::Exception);
}

TEST_F(PlateFamilyModel, DetectionFormatsComeFromTheConfigurationOnlyWhenNew) {
    Intf<IEMRoot> made = Make("DTFormatContainer");
    Intf<IDetectionFormatList> list = Rtl::As<ZDTFormatContainer>(made)->GetDetectionFormats();
    // The list creates its formats by this class name, so it has to be set before the update. The
    // casts to IVKTDetectionFormat below depend on it.
    list->SetDetectionFormatClassName("VKTDetectionFormat");
    auto* service = Service();
    // The result tells whether something was added, so a caller can leave the container unsaved
    // when it is false. Formats that are already there are recognised, which is why a second call
    // returns false and the count stays at two.
    EXPECT_TRUE(service->UpdateDetectionFormatsFromConfig(list.get()));
    ASSERT_EQ(Rtl::As<IEMList>(list)->GetCount(), 2);
    Intf<IDetectionFormat> first = list->GetFormatItems(0);
    EXPECT_EQ(first->GetName(), "SYBR Green I");
    // Formats from the configuration are marked as read-only, which sets them apart from formats
    // that users make themselves.
    EXPECT_TRUE(first->GetReadOnly());
    EXPECT_EQ(Rtl::As<IVKTDetectionFormat>(first)->GetMeasuringMode(), intVKTDevice::hmmDynamic);
    EXPECT_EQ(first->GetEmissionWLAvail(), (TWavelengthArray{510, 580}));
    Intf<IVKTChannel> channel = Rtl::As<IVKTDetectionFormat>(first)->GetVKTChannelItems(0);
    EXPECT_EQ(channel->GetIntegrationTime(), 100);
    EXPECT_EQ(channel->GetMaxIntegrationTime(), 500);
    EXPECT_DOUBLE_EQ(channel->GetQuantFactor(), 2.5);
    EXPECT_EQ(Rtl::As<IChannel>(channel)->GetEmissionWL(), 510u);
    Intf<IDetectionFormat> second = list->GetFormatItems(1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Rtl::As<IChannelList>(second)->GetChannelItems(1))->GetName(), "Channel 2");
    // Every configured format is there already: nothing is added.
    EXPECT_FALSE(service->UpdateDetectionFormatsFromConfig(list.get()));
    EXPECT_EQ(Rtl::As<IEMList>(list)->GetCount(), 2);
}

// ---- Trace file

TEST_F(PlateFamilyModel, TheTraceFileAppendsOneLinePerMessage) {
    const auto previous = std::filesystem::current_path();
    // The trace is one object for the whole process and takes its folder from the working
    // directory when it is first asked for. The directory is therefore changed just for that call,
    // and the first GetInstance of the process has to be this one for the folder check below to
    // hold.
    std::filesystem::current_path(Logs.Path());
    auto& trace = impVKTTrace::TVKTTrace::GetInstance();
    std::filesystem::current_path(previous);
    EXPECT_EQ(&trace, &impVKTTrace::TVKTTrace::GetInstance());
    ASSERT_TRUE(trace.IsOpen());
    EXPECT_EQ(trace.LogDir(), (Logs.Path() / "Log").string());
    // Just the beginning and the ending of the file name are compared; the part in between is left
    // open.
    EXPECT_EQ(trace.FileName().rfind(trace.LogDir() + "/VKT_Instrument_", 0), 0u);
    EXPECT_EQ(trace.FileName().substr(trace.FileName().size() - 4), ".log");
    // The carriage return and the line feed are replaced by one space each, hence the two spaces
    // in the text expected below. A message thus stays on one line whatever line breaks it
    // contains.
    trace.LogInstrumentMessage(1, 42, "line one\r\nline two", "Device");
    // A closed file drops messages until it is opened again; then lines are appended.
    trace.CreateFile();
    EXPECT_FALSE(trace.IsOpen());
    trace.LogInstrumentMessage(1, 43, "dropped", "Device");
    trace.CreateFile();
    trace.LogInstrumentMessage(1, 44, "again", "Port");
    // Read in binary form, so that the line ends are compared exactly as they were written. The
    // trace still has the file open at this point, so a message has to be in the file as soon as
    // its call returns.
    std::ifstream in(trace.FileName(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    EXPECT_NE(all.find("\tLog Instrument\tDevice\t42\tline one  line two\r\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("dropped"), std::string::npos);
    EXPECT_NE(all.find("\tLog Instrument\tPort\t44\tagain\r\n"), std::string::npos);
    // "DD.MM.YY hh:nn:ss" at the start of each line.
    ASSERT_GE(all.size(), 17u);
    EXPECT_EQ(all[2], '.');
    EXPECT_EQ(all[5], '.');
    EXPECT_EQ(all[8], ' ');
    EXPECT_EQ(all[11], ':');
    EXPECT_EQ(all[17], '\t');
}

// ---- Security service, query tools

TEST_F(PlateFamilyModel, SecurityServiceRightsPerRoleAndTheAdministratorPasswordSetting) {
    Intf<VKTModel::impVKTSecurity::TVKTSecurity> svc(Rtl::New<VKTModel::impVKTSecurity::TVKTSecurity>());
    // The rights are compared as a list, so their order counts as well. The role name has to match
    // exactly: the last row has the administrator's name in small letters and gets no rights.
    struct TCase {
        const char* Role;
        std::vector<std::string> Rights; // target/permission class
    } cases[] = {{"Local Administrator", {"ResetLampCounter/GuiRights", "ReportSettings/Object Rights"}},
                 {"Expert User", {"ResetLampCounter/GuiRights"}},
                 {"Standard User", {}},
                 {"local administrator", {}}};
    for (const TCase& c : cases) {
        Intf<BaseStore::TPolicyEntrySelfRequestArticle> article(
            Rtl::New<BaseStore::TPolicyEntrySelfRequestArticle>("SecurityMgr", "EntrySelfNeeded", c.Role));
        svc->ProcessEntrySelfArticle(article.get());
        std::vector<std::string> rights;
        for (std::int32_t i = 0; i < article->GetGenericRightsCount(); ++i) {
            auto r = article->GetGenericRights(i);
            EXPECT_FALSE(r->GetOverrideExisting());
            // The kind of access depends on the target: report settings are granted for modifying
            // and other targets for executing.
            EXPECT_EQ(r->GetActions(), r->GetTarget() == "ReportSettings" ? BaseStore::TAccessTypeSet{BaseStore::atModify}
                                                                          : BaseStore::TAccessTypeSet{BaseStore::atExecute});
            rights.push_back(r->GetTarget() + "/" + r->GetPermissionClass());
        }
        EXPECT_EQ(rights, c.Rights) << c.Role;
        // The restriction on creating this class is set for each role of the table, also for those
        // that get no rights and for a name that is not recognised.
        EXPECT_EQ(article->GetCreateRestrictions(), (BaseStore::TStringDynArray{"TNExperiment"})) << c.Role;
    }

    // Uses a new article for each call, since the handler writes its answer into the article. An
    // earlier answer can thus not be taken for a new one.
    auto password = [&] {
        Intf<BaseStore::TAdminPasswordArticle> article(Rtl::New<BaseStore::TAdminPasswordArticle>("SecurityMgr", "AdminPasswordNeeded"));
        svc->HandleAdminPasswordNeeded(article.get());
        return article->GetPassword();
    };
    // Points both settings roots into a folder of the test. This has to happen before the first
    // password is asked for, because the handler writes to the machine's settings and would
    // otherwise touch those of the computer running the test.
    auto installAt = [](TnTest::TempFolder& at) {
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine})
            Settings::SetFolder(root, at.File(root == Settings::TRootKey::CurrentUser ? "user" : "machine"));
    };
    // Two fresh installations: each makes its own password at random, keeps it for the owner only and gives the
    // same one from then on.
    TnTest::TempFolder other;
    installAt(other);
    const std::string first = password();
    TnTest::TempFolder folder;
    installAt(folder);
    const std::string second = password();
    EXPECT_NE(first, second);
    for (const std::string& made : {first, second}) {
        // Twenty characters out of 62 letters and digits give 62 to the power of 20 combinations,
        // about 119 bits. Two installations getting the same password by chance can be ruled out,
        // so the comparison above does not make the test unreliable.
        EXPECT_EQ(made.size(), 20u);
        EXPECT_EQ(made.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
    }
    EXPECT_EQ(password(), second);
    {
        // The store is confined to a block of its own, so it has gone before the next call of the
        // handler opens the same settings.
        Settings::TSettingsStore machine(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(machine.OpenKeyReadOnly(VKTModel::impVKTSecurity::AdminPasswordKey));
        EXPECT_EQ(machine.ReadString(VKTModel::impVKTSecurity::AdminPasswordValue), second);
    }
    struct stat info {};
    ASSERT_EQ(::stat(Settings::StoreFileName(Settings::TRootKey::LocalMachine).c_str(), &info), 0);
    // The mask 0777 keeps the nine permission bits and drops the file type. What remains has to be
    // reading and writing for the owner and nothing for group or others, because the password lies
    // in this file as text.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A password that cannot be kept is never handed out: nobody could learn it.
    {
        TnTest::TempFolder blocked;
        // An ordinary file stands where a folder would be needed, so the settings below it cannot
        // be created. This also holds for a superuser, whom a folder without write permission
        // would not stop.
        std::ofstream(blocked.File("plain-file")) << "x";
        Settings::SetFolder(Settings::TRootKey::CurrentUser, blocked.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, blocked.File("plain-file/machine"));
        const std::string message = TnTest::MessageOf<BaseStore::ESecurityMgr>([&] { password(); });
        EXPECT_EQ(message.rfind("Unable to keep the administrator password in \"", 0), 0u) << message;
        // Goes back to the second installation before the blocked folder leaves its scope, so that
        // the steps below work with settings that can be written.
        installAt(folder);
    }
    // A site's setting wins.
    {
        // Writes over the generated password in the machine's settings. The handler has to give
        // out what it finds and may generate a password just when there is none.
        Settings::TSettingsStore machine(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(machine.OpenKey(VKTModel::impVKTSecurity::AdminPasswordKey, true));
        machine.WriteString(VKTModel::impVKTSecurity::AdminPasswordValue, "Site-Secret-1");
    }
    EXPECT_EQ(password(), "Site-Secret-1");
    {
        // The user's setting takes precedence over the machine's: both are present now and the
        // user's is returned. The order of the search is thus user, then machine, then a new
        // random password.
        Settings::TSettingsStore user(Settings::TRootKey::CurrentUser);
        ASSERT_TRUE(user.OpenKey(VKTModel::impVKTSecurity::AdminPasswordKey, true));
        user.WriteString(VKTModel::impVKTSecurity::AdminPasswordValue, "User-Secret-2");
    }
    EXPECT_EQ(password(), "User-Secret-2");
    // The settings folders are kept outside the fixture, so the redirection has to be taken back
    // here. Otherwise later tests would look into folders that belong to this one.
    for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    // Compares the addresses of the class objects, so the registered name has to lead to exactly
    // this class and not to one derived from it or to its parent.
    EXPECT_EQ(Rtl::GetClass("VKT_Security"), &VKTModel::impVKTSecurity::TVKTSecurity::StaticClass());
    EXPECT_EQ(Rtl::GetClass("VKTSampleEditorConverter"), &VKTModel::impVKTQuery::TVKTSampleEditorConverter::StaticClass());
}

TEST_F(PlateFamilyModel, QueryToolsNameThePlateClassesAndTheConverterIsAService) {
    Intf<VKTModel::impVKTQuery::TVKTExperimentQuery> experiments(Rtl::New<VKTModel::impVKTQuery::TVKTExperimentQuery>());
    EXPECT_EQ(experiments->GetNameDescriptor(), "VKTExperimentName");
    EXPECT_EQ(experiments->GetCreatedDescriptor(), "VKTExperimentCreated");
    EXPECT_EQ(experiments->GetLastModifiedDescriptor(), "VKTExperimentLastModified");
    EXPECT_EQ(experiments->GetOwnerDescriptor(), "VKTExperimentOwner");
    EXPECT_EQ(experiments->GetInstrumentDescriptor(), "VKTExperimentInstrumentId");
    EXPECT_EQ(experiments->GetSampleClassName(), "VKTSample");
    Intf<VKTModel::impVKTQuery::TVKTInstrumentQueryTool> instruments(Rtl::New<VKTModel::impVKTQuery::TVKTInstrumentQueryTool>());
    EXPECT_EQ(instruments->GetObjectClassName(), "VKTInstrument");
    // These two are made by name through the schema, which fails if the module has not registered
    // them. The tools above are built directly and would not show that.
    for (const char* name : {"VKT_Instrument_Query", "VKTExpQueryTool"}) {
        auto tool = BaseRuntime::Schema()->CreateObject(name, nullptr, "");
        EXPECT_TRUE(tool) << name;
    }
    Intf<VKTModel::impVKTQuery::TVKTSampleEditorConverter> converter(Rtl::New<VKTModel::impVKTQuery::TVKTSampleEditorConverter>());
    EXPECT_EQ(converter->GetVersionDescription(), "VKT Sample Editor Conversion Service");
}

// ---- Run protocol

TEST_F(PlateFamilyModel, RunProtocolSegmentsSlopesHoldsAndTheirStreamForm) {
    namespace run = VKTModel::impVKTRun;
    Intf<IEMRoot> protocolRoot = Make("VKTProtocol");
    ASSERT_TRUE(protocolRoot);
    // The pointers in the tests on runs and protocols are borrowed from the root reference next to
    // them, which has to stay in scope for as long as they are used.
    auto* protocol = dynamic_cast<run::TVKTRunProtocol*>(protocolRoot->GetObject());
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->GetDefaultSampleCount(), 384);
    Intf<run::IVKTRunProgramListEx> list = Rtl::Supports<run::IVKTRunProgramListEx>(protocol->GetPrograms());
    ASSERT_TRUE(list);
    // Text() ends each line with CR LF, the last one included, so the expected text has a line end
    // after the third mode.
    EXPECT_EQ(list->GetMeasuringModes()->Text(), "Automatic\r\nDynamic\r\nManual\r\n");
    EXPECT_EQ(Rtl::Supports<IVKTRunProgramList>(list)->GetBlockType() != nullptr, true);

    Intf<run::IVKTRunSegment> seg = Rtl::As<run::IVKTRunSegment>(Make("VKTRunSegment"));
    // Clear is what gives a new segment its defaults here, five acquisitions per degree and a
    // slope of 4.8.
    Rtl::As<IEMRoot>(seg)->Clear(false, true);
    EXPECT_EQ(seg->GetAcqPerDegree(), 5.0);
    EXPECT_EQ(seg->GetSlope(), 4.8);
    // The acquisition mode sets the limits of the slope. Without acquisition the default is the
    // fastest rate of 4.8; for single and step it is 1. Continuous measuring may go down to 0.01
    // and has no hold time, so the 7 set before the change becomes 0.
    struct TCase {
        std::int32_t Mode;
        double Min, Max, Default;
        std::uint16_t Hold;
    } cases[] = {{DeviceModel::intXRL::amNone, 1, 4.8, 4.8, 7},
                 {DeviceModel::intXRL::amSingle, 1, 4.8, 1, 7},
                 {DeviceModel::intXRL::amStep, 1, 4.8, 1, 7},
                 {DeviceModel::intXRL::amContinuous, 0.01, 4.8, 0.01, 0}};
    for (const TCase& c : cases) {
        // Set again in each round and before the mode, so the hold read afterwards shows what the
        // change of mode did to it.
        seg->SetHold(7);
        seg->SetAcquisitionMode(c.Mode);
        EXPECT_EQ(seg->GetMinSlope(), c.Min) << c.Mode;
        EXPECT_EQ(seg->GetMaxSlope(), c.Max) << c.Mode;
        EXPECT_EQ(seg->GetDefaultSlope(), c.Default) << c.Mode;
        EXPECT_EQ(seg->GetHold(), c.Hold) << c.Mode;
    }
    // The segment is still in continuous mode from the last row of the table, where 0.5 is
    // permitted. The change to single acquisition raises the least slope to 1, and the present
    // slope is lifted to that limit and not left below it.
    seg->SetSlope(0.5);
    seg->SetAcquisitionMode(DeviceModel::intXRL::amSingle); // 0.5 lies below the new minimum
    EXPECT_EQ(seg->GetSlope(), 1.0);
    EXPECT_EQ(seg->MinHold(), 1);
    // Ten acquisitions per degree count as high resolution and 9.5 do not. The value 9.5 is left
    // in place on purpose, since the stream check that follows searches for it.
    seg->SetAcqPerDegree(10);
    EXPECT_TRUE(seg->GetIsHighResolution());
    seg->SetAcqPerDegree(9.5);
    EXPECT_FALSE(seg->GetIsHighResolution());

    // The stream keeps AcqPerDegree; older streams name it AcqInterval; without either it is -1.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(seg.get(), false, true, false, 0);
    ASSERT_NE(xml.find("<prop name=\"AcqPerDegree\">9.5</prop>"), std::string::npos) << xml;
    // The text of one stream is changed by hand into the three forms. The older name is still
    // accepted as a source of the same value, and -1 marks a stream that has neither key, so it
    // can be told apart from the default of 5 that Clear sets.
    struct TStreamCase {
        const char* Replace;
        double Expect;
    } streams[] = {{"<prop name=\"AcqPerDegree\">9.5</prop>", 9.5},
                   {"<prop name=\"AcqInterval\">3</prop>", 3.0},
                   {"", -1.0}};
    for (const TStreamCase& c : streams) {
        std::string text = xml;
        const std::string key = "<prop name=\"AcqPerDegree\">9.5</prop>";
        text.replace(text.find(key), key.size(), c.Replace);
        Intf<run::IVKTRunSegment> back = Rtl::As<run::IVKTRunSegment>(Make("VKTRunSegment"));
        BaseStore::uZDXML::XMLStringToObject(text, back.get(), nullptr, true, false, true);
        EXPECT_EQ(back->GetAcqPerDegree(), c.Expect) << c.Replace;
    }
}

TEST_F(PlateFamilyModel, RunProgramListTakesRampRatesDelaysAndVolumesFromItsBlockType) {
    namespace run = VKTModel::impVKTRun;
    Intf<IEMRoot> listRoot = Make("VKTRunProgramList");
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(listRoot->GetObject());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetDetectionFormatClassname(), "VKTDetectionFormat");
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(list->GetDefInstrumentSubClass())->GetName(), "VKT_VER_10");
    // This is the list's own block type. It is changed in place below, and the list follows: its
    // sample limit, its volume and its ramp rates are expected to fit the new values without a
    // further call on the list.
    Intf<IVKTBlockType> block = list->GetBlockType();
    ASSERT_TRUE(block);
    block->SetRowCount(8);
    block->SetColCount(12);
    block->SetRampRateMaxUp(4.4);
    block->SetRampRateMaxDown(2.2);
    block->SetOvershootUpDelay(3.0);
    block->SetOvershootDownDelay(5.0);
    block->SetReactionVolumeMin(10);
    block->SetReactionVolumeMax(50);
    block->SetReactionVolumeDefault(20);
    EXPECT_EQ(list->GetMaxPossibleSamples(), 96);
    EXPECT_EQ(list->GetSampleVolume(), 20); // the block's change set the default volume
    EXPECT_EQ(list->GetMaxPositionsToSeek(), 96);
    // The default of 70 lies above the block's maximum of 50, so the list takes 50. The volume
    // that comes from the block type is kept within its range.
    block->SetReactionVolumeDefault(70);
    EXPECT_EQ(list->GetSampleVolume(), 50);

    // Two segments going up, then down.
    Intf<BaseModel::IEMRunProgram> program = list->CreateProgram();
    // Clear gives the new program its first segment, which the code fetches right afterwards. A
    // second one has to be created and added by hand.
    Rtl::As<IEMRoot>(program)->Clear(false, true);
    Intf<BaseModel::IEMList> segments = Rtl::Supports<BaseModel::IEMList>(program->GetSegments());
    Intf<BaseModel::IEMRunSegment> s0 = program->GetSegments()->GetSegments(0);
    s0->SetTarget(95);
    Intf<BaseModel::IEMRunSegment> s1 = program->CreateSegment();
    s1->SetTarget(60);
    segments->Add(Rtl::As<IEMRoot>(s1).get(), false);
    list->Add(Rtl::As<IEMRoot>(program).get(), false);
    // The arguments are program and segment. Segment 1 goes from 95 down to 60, so it gets the
    // cooling values 2.2 and 5.0. Segment 0 has no predecessor in the program and counts as
    // heating, with 4.4 and 3.0.
    EXPECT_EQ(list->MaxRampRate(0, 1), 2.2);
    EXPECT_EQ(list->OvershootDelay(0, 1), 5.0);
    EXPECT_EQ(list->MaxRampRate(0, 0), 4.4);
    EXPECT_EQ(list->OvershootDelay(0, 0), 3.0);
    EXPECT_EQ(list->DoCalculateSlope(5, 4.8), 4.8); // no detection format

    // Plate id and volume travel with the stream, the plate id not under the template option.
    list->SetPlateID("PLATE-7");
    list->SetSampleVolume(25);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(listRoot.get(), false, true, false, 0);
    Intf<IEMRoot> backRoot = Make("VKTRunProgramList");
    BaseStore::uZDXML::XMLStringToObject(xml, backRoot.get(), nullptr, true, false, true);
    auto* back = dynamic_cast<run::TVKTRunProgramList*>(backRoot->GetObject());
    EXPECT_EQ(back->GetPlateID(), "PLATE-7");
    EXPECT_EQ(back->GetSampleVolume(), 25);
    ASSERT_EQ(back->GetCount(), 1);
    // The segments have to come back as plate segments and not as the general class, since the
    // plate's slope rules depend on it.
    EXPECT_TRUE(Rtl::Supports<run::IVKTRunSegment>(back->GetPrograms(0)->GetSegments()->GetSegments(1)));
}

// Old streams are imitated by writing a present one and editing its text: the version number is
// lowered and the block type is put in the way of that version. The third version gives it as one
// name out of a fixed set, the fourth as an embedded object, and the reader has to choose by the
// version number.
TEST_F(PlateFamilyModel, OlderRunProgramListStreamsNameTheirBlockTypeByTheFixedSetOrCarryItsObject) {
    namespace run = VKTModel::impVKTRun;
    SetUpBlockTypes();
    Intf<IEMRoot> listRoot = Make("VKTRunProgramList");
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(listRoot->GetObject());
    ASSERT_NE(list, nullptr);
    // Translates the fixed enumeration of old streams into a configured block type. A member of
    // the enumeration that the configuration does not offer gives null, which the readers of such
    // streams have to handle.
    EXPECT_EQ(list->LookupLegacyBlockType(intVKTDevice::bt96TC5)->GetRowCount(), 8);
    EXPECT_FALSE(list->LookupLegacyBlockType(intVKTDevice::bt384TC4));
    list->SetSampleVolume(15);
    const std::string current = Xml(listRoot.get());
    // Built from the present class version, so the test keeps working when that number goes up.
    // The replacement changes the first match in the text, which has to be the one of the list
    // itself and not of an object inside it.
    const std::string versionKey = "version=\"" + std::to_string(Rtl::As<IQblStreamable>(listRoot)->GetClassVersion()) + "\"";
    ASSERT_NE(current.find(versionKey), std::string::npos) << current;
    const std::string volumeKey = "<prop name=\"SampleVolume\">";
    ASSERT_NE(current.find(volumeKey), std::string::npos) << current;
    // A stream of the third version with the legacy value (none: the key is missing).
    auto third = [&](const char* legacy) {
        std::string text = current;
        text.replace(text.find(versionKey), versionKey.size(), "version=\"3\"");
        if (legacy)
            text.insert(text.find(volumeKey), std::string("<prop name=\"BlockType\">") + legacy + "</prop>");
        return text;
    };
    // A missing key stands for the 384-well block, while an explicit btNone stands for no block at
    // all. A name that is part of the fixed set but not configured, as in the last row, ends like
    // btNone with an empty block type and raises nothing.
    const struct {
        const char* Legacy;
        const char* Id;
        std::int32_t Rows, Cols;
        double RampUp;
    } cases[] = {{"bt96TC5", "bt96TC5", 8, 12, 4.4},
                 {"bt384TC5", "bt384TC5", 16, 24, 4.8},
                 {nullptr, "bt384TC5", 16, 24, 4.8},
                 {"btNone", "", 0, 0, 0},
                 {"bt384TC4", "", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Legacy ? c.Legacy : "(none)");
        Intf<IEMRoot> backRoot = Make("VKTRunProgramList");
        auto* back = dynamic_cast<run::TVKTRunProgramList*>(backRoot->GetObject());
        // Values that no row of the table expects. They show that the reader replaces the block
        // type in each case, also when the result is an empty one.
        back->GetBlockType()->SetId("before");
        back->GetBlockType()->SetRowCount(2);
        Read(third(c.Legacy), backRoot.get());
        Intf<IVKTBlockType> block = back->GetBlockType();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetId(), c.Id);
        EXPECT_EQ(block->GetRowCount(), c.Rows);
        EXPECT_EQ(block->GetColCount(), c.Cols);
        EXPECT_DOUBLE_EQ(block->GetRampRateMaxUp(), c.RampUp);
        // The stored volume is taken as it is, without being fitted to the block type: 15 stays
        // even for "bt96TC5", whose least volume is 20 after the merge. Fitting happens when the
        // block type's own volumes are changed, as the test before this one shows.
        EXPECT_EQ(back->GetSampleVolume(), 15);
    }

    // The fourth version carried the block-type object under its own name; a template of that time without a grid
    // stands for the 384-well block.
    Intf<IVKTBlockType> block = list->GetBlockType();
    block->SetId("bt384TC5");
    // Gives the block type an id but no grid, the state in which the reader has to choose between
    // filling in the grid and leaving it at zero.
    block->SetRowCount(0);
    block->SetColCount(0);
    for (const bool withoutIdentity : {true, false}) {
        SCOPED_TRACE(withoutIdentity);
        std::string text = Xml(listRoot.get(), withoutIdentity);
        text.replace(text.find(versionKey), versionKey.size(), "version=\"4\"");
        // The present stream calls the embedded object Container and the fourth version called it
        // BlockType, so renaming the key is enough to get the older form.
        const std::string containerKey = "name=\"Container\"";
        ASSERT_NE(text.find(containerKey), std::string::npos) << text;
        text.replace(text.find(containerKey), containerKey.size(), "name=\"BlockType\"");
        Intf<IEMRoot> backRoot = Make("VKTRunProgramList");
        auto* back = dynamic_cast<run::TVKTRunProgramList*>(backRoot->GetObject());
        // A grid of 3 by 5 fits neither outcome, so leftovers of the reader would be noticed in
        // both rounds.
        back->GetBlockType()->SetRowCount(3);
        back->GetBlockType()->SetColCount(5);
        Read(text, backRoot.get(), withoutIdentity);
        EXPECT_EQ(back->GetBlockType()->GetId(), "bt384TC5");
        // In the template form the missing grid is completed to 16 by 24. A complete stream is
        // taken at its word and ends with a grid of zero, so the completion may not be applied to
        // ordinary streams.
        EXPECT_EQ(back->GetBlockType()->GetRowCount(), withoutIdentity ? 16 : 0);
        EXPECT_EQ(back->GetBlockType()->GetColCount(), withoutIdentity ? 24 : 0);
    }
}

TEST_F(PlateFamilyModel, RunProgramListSlopesFollowTheFormatAndConvertIntoDevicePrograms) {
    namespace run = VKTModel::impVKTRun;
    Intf<IEMRoot> listRoot = Make("VKTRunProgramList");
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(listRoot->GetObject());
    ASSERT_NE(list, nullptr);
    Intf<BaseModel::IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Plate two");
    ASSERT_TRUE(format);
    // GetVKTDetectionFormat answers with the default format. Without this line the list would have
    // a format but no slope could be derived from it.
    list->GetDetectionFormats()->SetDefaultFormat(format.get());
    Intf<IVKTDetectionFormat> plateFormat = list->GetVKTDetectionFormat();
    ASSERT_TRUE(plateFormat);
    plateFormat->SetMeasuringMode(intVKTDevice::hmmDynamic);
    Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(format);
    // The figures differ between the channels, and the two factors differ within each channel, so
    // a mix-up of channels or factors in the conversion shows in the checks. The third channel is
    // switched off but still has to reach the device.
    const struct {
        const char* Name;
        bool Active;
        std::uint32_t Ex, Em;
        std::int32_t Intgr;
        double Quant, Melt;
    } defs[] = {{"FAM", true, 470, 520, 400, 1.5, 2.5}, {"HEX", true, 530, 560, 300, 3.5, 4.5}, {"ROX", false, 580, 610, 200, 5.5, 6.5}};
    for (const auto& d : defs) {
        Intf<BaseModel::IChannel> ch = channels->AddNewChannel(d.Name);
        ch->SetActive(d.Active);
        ch->SetExcitationWL(d.Ex);
        ch->SetEmissionWL(d.Em);
        Intf<IVKTChannel> vkt = Rtl::As<IVKTChannel>(ch);
        vkt->SetIntegrationTime(d.Intgr);
        vkt->SetMaxIntegrationTime(2 * d.Intgr);
        vkt->SetQuantFactor(d.Quant);
        vkt->SetMeltFactor(d.Melt);
    }
    const double total = plateFormat->GetTotalIntegrationTime();
    ASSERT_GT(total, 0);
    // The total is 400 + 300 ms for the active channels plus two filter changes of 500 ms, 1700 ms
    // in all. Five rounds per degree take 8.5 s, so the slope is 1 / 8.5, about 0.118 degrees per
    // second, well below the limit of 4.8.
    EXPECT_DOUBLE_EQ(list->DoCalculateSlope(5, 4.8), std::min(4.8, 1.0 / (5 * total / 1000.0)));
    // No acquisitions per degree would mean a division by zero; the greatest slope is returned in
    // that case.
    EXPECT_EQ(list->DoCalculateSlope(0, 4.8), 4.8);

    // A quantification program and a melt program with a continuous segment.
    auto addProgram = [&](const char* name, const char* mode, std::int32_t cycles) {
        // Makes a program with one segment and puts it into the list. The segments are set up by
        // the caller afterwards, since the slope of a segment depends on the detection format that
        // the list provides.
        Intf<BaseModel::IEMRunProgram> program = list->CreateProgram();
        Rtl::As<IEMRoot>(program)->Clear(false, true);
        Rtl::As<BaseStore::IEMNamedObject>(program)->SetName(name);
        program->SetAnalysisMode(mode);
        program->SetCycles(cycles);
        list->Add(Rtl::As<IEMRoot>(program).get(), false);
        return program;
    };
    Intf<BaseModel::IEMRunProgram> quant = addProgram("Amplification", "Quantification", 3);
    Intf<run::IVKTRunSegment> q0 = Rtl::As<run::IVKTRunSegment>(quant->GetSegments()->GetSegments(0));
    q0->SetTarget(95);
    q0->SetHold(10);
    q0->SetAcquisitionMode(DeviceModel::intXRL::amSingle);
    q0->SetSlope(4.4);
    Intf<BaseModel::IEMRunProgram> melt = addProgram("Melt", "Melting Curves", 1);
    Intf<run::IVKTRunSegment> m0 = Rtl::As<run::IVKTRunSegment>(melt->GetSegments()->GetSegments(0));
    m0->SetTarget(95);
    m0->SetAcquisitionMode(DeviceModel::intXRL::amContinuous);
    m0->SetAcqPerDegree(2);
    // The slope was not set by hand: with continuous measuring it follows from the acquisitions
    // per degree. Two rounds of 1.7 s take 3.4 s per degree, which gives about 0.294 degrees per
    // second.
    EXPECT_DOUBLE_EQ(m0->GetSlope(), std::min(4.8, 1.0 / (2 * total / 1000.0)));
    list->SetSampleVolume(20);

    Intf<DeviceModel::intXRL::IProgramsList> device(Rtl::New<VKTModel::impVKTProgram::TVKTProgramsList>());
    list->AssignToDevicePrograms(device.get());
    ASSERT_EQ(device->GetItems()->Count(), 2);
    EXPECT_EQ(Rtl::As<intVKTDevice::IVKTProgramsList>(device)->GetSampleVolume(), 20);
    // The analysis text of a program becomes one of the device's modes, and that mode decides
    // which factor of a channel is used. The hold of the melt segment is 0 because it measures
    // continuously.
    struct TProgramCase {
        const char* Name;
        std::int32_t Cycles;
        intVKTDevice::TAnalysisMode Mode;
        std::uint16_t Hold;
        DeviceModel::intXRL::TTCAcquisitionMode Acq;
        bool Quant;
    } expect[] = {{"Amplification", 3, intVKTDevice::hamQuant, 10, DeviceModel::intXRL::amSingle, true},
                  {"Melt", 1, intVKTDevice::hamMelt, 0, DeviceModel::intXRL::amContinuous, false}};
    for (int p = 0; p < 2; ++p) {
        Intf<intVKTDevice::IVKTProgram> program =
            Rtl::Supports<intVKTDevice::IVKTProgram>(device->GetItems()->Get(p));
        ASSERT_TRUE(program);
        EXPECT_EQ(program->GetName(), expect[p].Name);
        EXPECT_EQ(program->GetCycles(), expect[p].Cycles);
        EXPECT_EQ(program->GetAnalysisMode(), expect[p].Mode);
        EXPECT_EQ(program->GetMeasuringMode(), intVKTDevice::hmmDynamic);
        ASSERT_EQ(program->GetSegments()->Count(), 1);
        Intf<intVKTDevice::IVKTSegment> seg = Rtl::Supports<intVKTDevice::IVKTSegment>(program->GetSegments()->Get(0));
        ASSERT_TRUE(seg);
        EXPECT_EQ(seg->GetHold(), expect[p].Hold);
        EXPECT_EQ(seg->GetTarget(), 95);
        EXPECT_EQ(seg->GetAcquisitionMode(), expect[p].Acq);
        EXPECT_EQ(seg->GetRampRate(), p == 0 ? 4.4 : m0->GetSlope());
        if (p == 1) { EXPECT_EQ(seg->GetAcqPerDegree(), 2.0); }
        // All three channels are handed over and not just the two active ones; the inactive one
        // carries its flag. The positions therefore stay the same as in the detection format.
        ASSERT_EQ(program->GetLogicalChannels()->Count(), 3);
        for (int c = 0; c < 3; ++c) {
            Intf<intVKTDevice::ILogicalChannel> logical =
                Rtl::Supports<intVKTDevice::ILogicalChannel>(program->GetLogicalChannels()->Get(c));
            EXPECT_EQ(logical->GetActive(), defs[c].Active);
            EXPECT_EQ(logical->GetIntegrationTime(), defs[c].Intgr);
            EXPECT_EQ(logical->GetMaxIntegrationTime(), 2 * defs[c].Intgr);
            EXPECT_EQ(logical->GetEmissionFilter()->GetWaveLength(), static_cast<std::int32_t>(defs[c].Em));
            EXPECT_EQ(logical->GetExcitationFilter()->GetWaveLength(), static_cast<std::int32_t>(defs[c].Ex));
            // The device has a single factor per channel. The amplification program gets the
            // quantification factor, for instance 1.5 for the first channel, and the melt program
            // gets 2.5.
            EXPECT_EQ(logical->GetDynamicFactor(), expect[p].Quant ? defs[c].Quant : defs[c].Melt);
            EXPECT_EQ(logical->GetQuantificationSignal(), intVKTDevice::hqsDecreasing);
        }
    }
}

TEST_F(PlateFamilyModel, RunProgramListPreviewTemplatesAndANewList) {
    namespace run = VKTModel::impVKTRun;
    // Returns the root reference and not the class pointer, because the list would otherwise be
    // released at the end of the lambda. Callers fetch the pointer from the root that they keep.
    auto makeList = [&](std::int32_t rows, std::int32_t cols) {
        Intf<IEMRoot> root = Make("VKTRunProgramList");
        auto* list = dynamic_cast<run::TVKTRunProgramList*>(root->GetObject());
        list->GetBlockType()->SetRowCount(rows);
        list->GetBlockType()->SetColCount(cols);
        return root;
    };
    Intf<IEMRoot> root = makeList(8, 12);
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(root->GetObject());
    Intf<BaseModel::IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Preview");
    list->GetDetectionFormats()->SetDefaultFormat(format.get());
    Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(format);
    const std::int32_t intgr[] = {400, 300, 200};
    for (int c = 0; c < 3; ++c) {
        Intf<BaseModel::IChannel> ch = channels->AddNewChannel("C" + std::to_string(c));
        ch->SetActive(c != 2);
        Rtl::As<IVKTChannel>(ch)->SetIntegrationTime(intgr[c]);
    }
    // One melt program: a continuous segment from the seek temperature up to 40 degrees.
    Intf<BaseModel::IEMRunProgram> melt = list->CreateProgram();
    Rtl::As<IEMRoot>(melt)->Clear(false, true);
    melt->SetAnalysisMode("Melting Curves");
    melt->SetCycles(1);
    list->Add(Rtl::As<IEMRoot>(melt).get(), false);
    Intf<run::IVKTRunSegment> seg = Rtl::As<run::IVKTRunSegment>(melt->GetSegments()->GetSegments(0));
    seg->SetTarget(40);
    seg->SetAcquisitionMode(DeviceModel::intXRL::amContinuous);
    seg->SetAcqPerDegree(1);
    // The argument names the programs to be previewed by their index. In the points that come
    // back, x is the time in seconds and y the temperature.
    BaseModel::TXYDynArray acqs = list->GetAcquisitionsPreview({0});
    ASSERT_GE(acqs.size(), 4U);
    // The channels alternate: 0.4 s + the change time, then 0.3 s + the change time; the temperature moves by
    // the time step times the slope.
    const double change = Service()->GetAverageFilterPosChangeTime();
    const double slope = seg->GetSlope();
    // With 400 + 300 ms and two filter changes a round takes 1.7 s, so one acquisition per degree
    // gives a slope of about 0.588 degrees per second. The steps of 0.9 s and 0.8 s then add up to
    // one degree per round.
    EXPECT_DOUBLE_EQ(slope, std::min(4.8, 1.0 / (Rtl::As<IVKTDetectionFormat>(format)->GetTotalIntegrationTime() / 1000.0)));
    // Leaves out the step from the first point to the second and looks at five steps at most. The
    // condition on k + 1 keeps the access to the following point inside the array when the preview
    // is short.
    for (std::size_t k = 1; k + 1 < acqs.size() && k < 6; ++k) {
        const double dt = acqs[k + 1].x - acqs[k].x;
        EXPECT_TRUE(std::fabs(dt - (0.4 + change)) < 1e-9 || std::fabs(dt - (0.3 + change)) < 1e-9) << k << " " << dt;
        EXPECT_NEAR(acqs[k + 1].y - acqs[k].y, dt * slope, 1e-9) << k;
    }
    // The preview has to end at the target of 40 degrees; the small allowance is for rounding in
    // the summed steps.
    EXPECT_LE(acqs.back().y, 40.0 + 1e-9);

    // Templates: the same family and size passes, another size and another family are refused with the reason.
    struct TTemplateCase {
        Intf<IEMRoot> Source;
        bool Ok;
        const char* Reason;
    } templates[] = {{makeList(8, 12), true, ""},
                     {makeList(16, 24), false, "Template is for a different sized instrument block."},
                     {Make("VKTRunSegment"), false, "Template is for a different type of instrument."}};
    for (const TTemplateCase& c : templates) {
        Intf<BaseModel::IEMTemplate> tpl = Rtl::As<BaseModel::IEMTemplate>(Make("Template"));
        // Gives the template its content from the source object. The source is a run program list
        // in two rows and a segment in the third, which stands for a template of a foreign kind.
        tpl->ExtractFrom(c.Source.get(), "source");
        Rtl::TStringList reasons;
        EXPECT_EQ(list->CanApplyTemplate(tpl.get(), &reasons), c.Ok) << c.Reason;
        if (!c.Ok) {
            ASSERT_GE(reasons.Count(), 2) << c.Reason;
            // A refusal adds the reason followed by an empty line, so the reason is the last entry
            // but one. The check for two entries above keeps the index from becoming negative.
            EXPECT_EQ(reasons.Strings(reasons.Count() - 2), c.Reason);
            EXPECT_EQ(reasons.Strings(reasons.Count() - 1), "");
        }
    }
}

TEST_F(PlateFamilyModel, ANewRunProgramListStartsAtTheBlocksRateAndKeepsMeasurableFormats) {
    namespace run = VKTModel::impVKTRun;
    Intf<IEMRoot> instrumentRoot = Make("VKTInstrument");
    Intf<DeviceModel::intZDInstrument::IEMInstrument> instrument =
        Rtl::As<DeviceModel::intZDInstrument::IEMInstrument>(instrumentRoot);
    // The instrument's container is its block type. The values are set on that object itself,
    // since InitializeNew will read them from the instrument.
    Intf<IVKTBlockType> instrumentBlock = Rtl::As<IVKTBlockType>(instrument->GetContainer());
    instrumentBlock->SetRowCount(8);
    instrumentBlock->SetColCount(12);
    instrumentBlock->SetRampRateMaxUp(3.3);
    // The instrument gets a single filter of each kind, 470 for excitation and 520 for emission.
    // These two decide which of the formats below can be measured with it.
    instrument->GetExcitationFilters()->CreateFilter(0, 470);
    instrument->GetEmissionFilters()->CreateFilter(0, 520);

    Intf<IEMRoot> root = Make("VKTRunProgramList");
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(root->GetObject());
    list->Add(Rtl::As<IEMRoot>(list->CreateProgram()).get(), false);
    Rtl::As<IEMRoot>(list->GetPrograms(0))->Clear(false, true);
    const struct {
        const char* Name;
        std::uint32_t Ex, Em;
    } formats[] = {{"Measurable", 470, 520}, {"Other filters", 580, 610}};
    for (const auto& f : formats) {
        Intf<BaseModel::IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat(f.Name);
        format->AssignAvailableWavelengths({f.Ex}, {f.Em});
        Intf<BaseModel::IChannel> ch = Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("C");
        ch->SetActive(true);
        ch->SetExcitationWL(f.Ex);
        ch->SetEmissionWL(f.Em);
    }
    list->GetDetectionFormats()->SetDefaultFormatName("Measurable");
    // Takes over what the instrument dictates: the grid of 8 by 12, the heating rate of 3.3 as
    // slope and upper limit in place of 4.8, and the filters. The format for 580 and 610 is
    // removed because the instrument has no such filters. The default format can be measured, so
    // it stays the default.
    list->InitializeNew(instrument.get());
    EXPECT_EQ(list->GetMaxPossibleSamples(), 96);
    Intf<BaseModel::IEMRunSegment> first = list->GetPrograms(0)->GetSegments()->GetSegments(0);
    EXPECT_EQ(first->GetSlope(), 3.3);
    EXPECT_EQ(first->GetMaxSlope(), 3.3);
    EXPECT_EQ(first->GetMinSlope(), 1.0);
    EXPECT_EQ(first->GetHold(), 1);
    Intf<BaseModel::IEMList> kept = Rtl::As<BaseModel::IEMList>(list->GetDetectionFormats());
    ASSERT_EQ(kept->GetCount(), 1);
    EXPECT_EQ(list->GetDetectionFormats()->GetFormatItems(0)->GetName(), "Measurable");
    EXPECT_EQ(list->GetDetectionFormats()->GetDefaultFormatName(), "Measurable");
}

// A plate instrument whose plate bar code is given by the test (no device to read it from).
class TBarCodeInstrument : public TVKTInstrument {
    TN_CLASS(TBarCodeInstrument, TVKTInstrument)
public:
    std::string Code;
    // Counts the readings, so the test can tell an instrument that was not asked from one that had
    // no code to give.
    int Reads = 0;
    std::string GetBarCodeID() override {
        ++Reads;
        return Code;
    }
};

// Follows the path from the experiment to its run, the run's protocol and the protocol's programs.
// The result is the list that the experiment itself uses, so changes made through it are changes
// to the experiment. It is null if the list does not belong to the plate family.
Intf<IVKTRunProgramList> ProgramsOf(const Intf<IEMRoot>& experiment) {
    Intf<IBaseRun> run = Rtl::As<IExperimentDataSource>(experiment)->GetRun();
    return Rtl::Supports<IVKTRunProgramList>(run->GetProtocol()->GetPrograms());
}

TEST_F(PlateFamilyModel, TheSelectorInformationCarriesTheRunsBlockType) {
    struct TCase {
        std::int32_t Rows, Cols;
        const char* Id;
    };
    // Two different blocks are used, so a fixed answer or a value left from the round before would
    // fail.
    for (const TCase& c : {TCase{8, 12, "bt96TC5"}, TCase{16, 24, "bt384TC5"}}) {
        Intf<IEMRoot> experiment = Make("VKTExperiment");
        Intf<IVKTRunProgramList> programs = ProgramsOf(experiment);
        ASSERT_TRUE(programs);
        Intf<IVKTBlockType> block = programs->GetBlockType();
        block->SetRowCount(c.Rows);
        block->SetColCount(c.Cols);
        block->SetId(c.Id);
        // Fetched after the block type has been changed. The checks thus show that the information
        // reflects the run's block type at the time of the request.
        Intf<IVKTSelectorInfo> info =
            Rtl::Supports<IVKTSelectorInfo>(Rtl::As<IExperimentDataSource>(experiment)->GetSelectorInfo());
        ASSERT_TRUE(info);
        Intf<IVKTBlockType> carried = info->GetBlockType();
        ASSERT_TRUE(carried) << c.Id;
        EXPECT_EQ(carried->GetId(), c.Id);
        EXPECT_EQ(carried->GetRowCount(), c.Rows);
        EXPECT_EQ(carried->GetColCount(), c.Cols);
    }
}

TEST_F(PlateFamilyModel, ANewExperimentTakesItsPlateIDFromAnInstrumentThatReadsBarCodes) {
    struct TCase {
        bool UseBarCode;
        const char* Code;
        const char* PlateID; // after the initialisation; the list held "PLATE-OLD" before
    };
    // With barcode use on, the reading replaces the old plate ID even when it is empty, so no ID
    // of an earlier plate is carried over. With barcode use off, the code is ignored and the old
    // ID stays.
    const TCase cases[] = {
        {true, "PLATE-0042", "PLATE-0042"},
        {true, "", ""},
        {false, "PLATE-0042", "PLATE-OLD"},
    };
    for (const TCase& c : cases) {
        Intf<IEMRoot> instrumentRoot =
            intDUDuvModelSvc::ExpModel()->CreateObject(&TBarCodeInstrument::StaticClass(), nullptr, "");
        auto* instrument = dynamic_cast<TBarCodeInstrument*>(instrumentRoot->GetObject());
        ASSERT_NE(instrument, nullptr);
        instrument->Code = c.Code;
        instrument->SetUseBarCode(c.UseBarCode);
        Intf<IEMRoot> experiment = Make("VKTExperiment");
        ProgramsOf(experiment)->SetPlateID("PLATE-OLD");
        // InitializeNew takes the instrument as a plain interface, so it is passed here as the
        // instrument interface cast to the base. The experiment has to find out for itself whether
        // it is a plate instrument.
        Rtl::As<IEMExperiment>(experiment)->InitializeNew(
            static_cast<IInterface*>(Rtl::As<DeviceModel::intZDInstrument::IEMInstrument>(instrumentRoot).get()));
        EXPECT_EQ(ProgramsOf(experiment)->GetPlateID(), c.PlateID) << c.Code << " " << c.UseBarCode;
        // One reading per new experiment, and none at all when barcode use is off.
        EXPECT_EQ(instrument->Reads, c.UseBarCode ? 1 : 0);
    }
    // Any other instrument leaves the plate ID alone.
    Intf<IEMRoot> experiment = Make("VKTExperiment");
    ProgramsOf(experiment)->SetPlateID("PLATE-OLD");
    // A missing instrument is permitted and is treated like one that offers no bar code.
    Rtl::As<IEMExperiment>(experiment)->InitializeNew(nullptr);
    EXPECT_EQ(ProgramsOf(experiment)->GetPlateID(), "PLATE-OLD");
}

TEST_F(PlateFamilyModel, ThePlateRunTellsItsTestAndLotAmongItsFacts) {
    Intf<IEMRoot> made = Make("VKTRun");
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(made->GetObject());
    ASSERT_NE(run, nullptr);
    run->SetTestID("SYBR");
    run->SetLotNo("LOT-7");
    // Test and lot are set on the run's class and read through a second interface of the same
    // object. Code that knows just IRunFacts can thus get them without depending on the plate
    // family.
    Intf<BaseModel::IRunFacts> facts = Rtl::Supports<BaseModel::IRunFacts>(made);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->GetTestID(), "SYBR");
    EXPECT_EQ(facts->GetLotNo(), "LOT-7");
}

TEST_F(PlateFamilyModel, SampleEditorConversionCarriesThePlateSamplesIDs) {
    Intf<IEMRoot> experimentRoot = Make("VKTExperiment");
    ASSERT_TRUE(experimentRoot);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(experimentRoot);
    Intf<IAnlsAndSampleInfo> info = experiment->GetAnalysisAndSampleInfo();
    ASSERT_TRUE(info);
    Intf<IEMList> editor = Rtl::As<IEMList>(Make("SampleList"));
    // The first sample is of the general class and has no plate sample ID. The other two are plate
    // samples, one with an ID and one with an empty one, which makes the three outcomes checked at
    // the end.
    const char* classes[] = {"EMSample", "VKTSample", "VKTSample"};
    const char* ids[] = {"", "ID-7", ""};
    for (int i = 0; i < 3; ++i) {
        Intf<IEMRoot> sample = Make(classes[i]);
        // For the general sample the interface is not supported, so nothing is set and the first
        // entry of ids is not used.
        if (Intf<IVKTSample> plate = Rtl::Supports<IVKTSample>(sample)) plate->SetSampleID(ids[i]);
        editor->Add(sample.get(), false);
    }
    // The information of the sample of another class keeps what it had.
    info->SetSampleInfoCount(3);
    Intf<IProperty> keep = info->GetSampleInfo(0)->PropertyByType("Sample ID", -1);
    ASSERT_TRUE(keep);
    keep->SetAsString("keep");
    Intf<VKTModel::impVKTQuery::TVKTSampleEditorConverter> converter(
        Rtl::New<VKTModel::impVKTQuery::TVKTSampleEditorConverter>());
    converter->ConvertFromSamples(info.get(), Rtl::As<BaseModel::ISampleEditor>(editor).get());
    ASSERT_EQ(info->GetSampleInfoCount(), 3);
    auto idOf = [&](int i) {
        Intf<IProperty> p = info->GetSampleInfo(i)->PropertyByType("Sample ID", -1);
        // Tells a missing property from an empty one. The plate sample without an ID has to end
        // with a property holding an empty text, and not with no property at all.
        return p ? p->GetAsString() : std::string("<none>");
    };
    EXPECT_EQ(idOf(1), "ID-7");
    EXPECT_EQ(idOf(2), "");
    EXPECT_EQ(idOf(0), "keep");
}

// ---- The plate run

namespace PlateRunChecks {
// The run events as the dispatcher delivers them on the main thread.
struct TRunEvents {
    // Holds copies of the event data, so the tests can look into them after the handler has
    // returned.
    std::vector<std::pair<DeviceModel::intZDInstrument::TEMRunEventType, DeviceModel::intZDInstrument::TEMRunEventData>> Items;
    void Add(DeviceModel::intZDInstrument::IEMRun*, DeviceModel::intZDInstrument::TEMRunEventType t,
             DeviceModel::intZDInstrument::TEMRunEventData& d) {
        Items.emplace_back(t, d);
    }
    // The events come through a dispatcher thread and are delivered on the main thread, so the
    // test has to keep the main loop running while it waits. The result is false when the limit is
    // reached before n events have come, which lets the caller fail and not hang.
    bool WaitFor(std::size_t n) { return Core::pumpUntil([&] { return Items.size() >= n; }, 5000); }
};
// Answers the plate warning before a run.
struct TWarningAnswer {
    bool Continue = true;
    std::vector<std::string> Messages;
    Rtl::Intf<Rtl::IInterface> Run;
    void Handle(BaseRuntime::IPubArticle* article) {
        // Articles of other kinds are passed over without being recorded or answered, so the
        // counts in Messages refer to plate warnings alone.
        auto warning = Rtl::Supports<VKTModel::intVKTExpModel::IVKTInstrumentPreRunWarning>(Rtl::Intf<BaseRuntime::IPubArticle>(article));
        if (!warning) return;
        Messages.push_back(warning->GetWarningMessage());
        // Keeps a reference to the run named in the article, so that the test can compare it with
        // the run that was asked.
        Run = warning->GetCurrentRun();
        warning->SetOkayToContinue(Continue);
    }
};
} // namespace PlateRunChecks

TEST_F(PlateFamilyModel, PlateRunChecksHandlersEventsAndTheRunModuleHooks) {
    namespace run = VKTModel::impVKTRun;
    namespace zd = DeviceModel::intZDInstrument;
    Intf<IEMRoot> made = Make("VKTRun");
    ASSERT_TRUE(made);
    auto* r = dynamic_cast<run::TVKTRun*>(made->GetObject());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetAcquisitionStoreClass(), "VKTAcquisitionStore");
    ASSERT_TRUE(r->GetRawAcquisitionObject());
    // The raw table is told which class its rows have. The plate's own row class is needed for the
    // two additional columns of a plate acquisition.
    EXPECT_EQ(r->GetRawAcquisitionObject()->GetItemClass(), &TVKTRWAcquisition::StaticClass());
    EXPECT_TRUE(Rtl::Supports<IBaseAcquisitionStore>(r->GetAcquisitionStore()));
    // A plate experiment now takes the plate run.
    Intf<IEMRoot> experiment = Make("VKTExperiment");
    EXPECT_TRUE(Rtl::Supports<run::IVKTRun>(Rtl::As<IExperimentDataSource>(experiment)->GetRun()));

    // Instrument states before a start.
    Intf<IEMRoot> instrumentRoot = Make("VKTInstrument");
    Intf<zd::IEMInstrument> instrument = Rtl::As<zd::IEMInstrument>(instrumentRoot);
    r->SetInstrument(instrument.get());
    // A 0 stands for "no error". A disconnected instrument passes this check, since it can still
    // be connected, while a running one and those in between two states are refused with two
    // different error numbers.
    const struct {
        zd::TEMInstrumentState State;
        std::uint32_t Error;
    } states[] = {{zd::isDisconnected, 0}, {zd::isConnected, 0}, {zd::isActive, 9142},
                  {zd::isConnecting, 9141}, {zd::isOnline, 9141}, {zd::isDisconnecting, 9141}};
    for (const auto& c : states) {
        instrument->SetState(c.State);
        if (c.Error == 0)
            EXPECT_NO_THROW(r->CheckInstrumentState()) << zd::InstrumentStateName(c.State);
        else
            EXPECT_EQ(TnTest::ErrorNoOf([&] { r->CheckInstrumentState(); }), static_cast<int>(c.Error))
                << zd::InstrumentStateName(c.State);
    }

    // An instrument that does not report a white plate asks before the run; the answer decides.
    instrument->SetState(zd::isDisconnected);
    PlateRunChecks::TWarningAnswer answer;
    Intf<IPublisher> publisher = Nelko()->GetPublisher();
    ASSERT_TRUE(publisher);
    // The same handler object is used for subscribing and unsubscribing. It points to the local
    // answer, so it has to be removed before that variable goes.
    const auto handler = TArticleHandler::Bind<&PlateRunChecks::TWarningAnswer::Handle>(&answer);
    publisher->Subscribe("VKT_Experiment_Model", "Instrument Warning", handler);
    answer.Continue = false;
    EXPECT_FALSE(r->OkayToRun());
    answer.Continue = true;
    EXPECT_TRUE(r->OkayToRun());
    publisher->Unsubscribe("VKT_Experiment_Model", "Instrument Warning", handler);
    // The question was asked once per call of OkayToRun: an earlier consent or refusal is not
    // remembered.
    ASSERT_EQ(answer.Messages.size(), 2u);
    EXPECT_EQ(answer.Messages[0].rfind("Plate Sensor is off!||Are you sure you have the correct plate of type ", 0), 0u);
    // The ending compared is 17 characters long. The plate type named in the middle of the message
    // is left open.
    EXPECT_EQ(answer.Messages[0].substr(answer.Messages[0].size() - 17), " in your machine?");
    // The class has several interface bases, so the pointer is taken through IVKTRun first; a
    // comparison with another base's pointer could fail for the same object.
    EXPECT_EQ(answer.Run.get(), static_cast<Rtl::IInterface*>(static_cast<run::IVKTRun*>(r)));

    // The protocol: no detection format, then two active channels with the same filters.
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(r->GetProtocol()->GetPrograms().get());
    ASSERT_NE(list, nullptr);
    // Two programs (the handlers read them too).
    for (const char* name : {"Amplification", "Melt"}) {
        Intf<IEMRunProgram> program = list->CreateProgram();
        Rtl::As<IEMRoot>(program)->Clear(false, true);
        Rtl::As<BaseStore::IEMNamedObject>(program)->SetName(name);
        program->SetCycles(3);
        list->Add(Rtl::As<IEMRoot>(program).get(), false);
    }
    Rtl::TStringList problems;
    // A missing detection format is raised as an error and not added to the list of problems,
    // because without a format there are no channels to examine.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { r->DoValidateProtocol(&problems); }), 9217);
    Intf<IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Plate two");
    list->GetDetectionFormats()->SetDefaultFormat(format.get());
    Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
    // FAM and SYBR get the same pair of wavelengths, 470 and 520, so they cannot be told apart by
    // their filters. ROX differs from both.
    for (const char* name : {"FAM", "SYBR", "ROX"}) {
        Intf<IChannel> ch = channels->AddNewChannel(name);
        ch->SetActive(true);
        const bool rox = std::string(name) == "ROX";
        ch->SetExcitationWL(rox ? 580 : 470);
        ch->SetEmissionWL(rox ? 610 : 520);
    }
    problems.Clear();
    r->DoValidateProtocol(&problems);
    // The pair is listed twice, once from the side of each channel. That follows from comparing
    // each channel with the others, and the order of the two names is the only difference between
    // the messages.
    EXPECT_EQ(problems.Text(), "Duplicate Channels are not allowed!\r\nFAM Emission:520 Excitation:470     SYBR "
                               "Emission:520 Excitation:470\r\n"
                               "Duplicate Channels are not allowed!\r\nSYBR Emission:520 Excitation:470     FAM "
                               "Emission:520 Excitation:470\r\n");
    // The list of problems is optional. Without it the result alone says that the protocol is not
    // valid.
    EXPECT_FALSE(r->DoValidateProtocol(nullptr));
    // Index 1 among the active channels is SYBR. With 560 for the emission the three pairs are all
    // different and no problem is left.
    channels->GetActiveItems(1)->SetEmissionWL(560);
    problems.Clear();
    r->DoValidateProtocol(&problems);
    EXPECT_EQ(problems.Count(), 0);

    // The channel of a filter pair comes from the instrument's filter positions.
    instrument->GetEmissionFilters()->CreateFilter(1, 520);
    instrument->GetEmissionFilters()->CreateFilter(2, 560);
    instrument->GetEmissionFilters()->CreateFilter(3, 610);
    instrument->GetExcitationFilters()->CreateFilter(4, 470);
    instrument->GetExcitationFilters()->CreateFilter(5, 580);
    EXPECT_EQ(r->ChannelOfFilters(4, 1), 0);
    EXPECT_EQ(r->ChannelOfFilters(4, 2), 1);
    EXPECT_EQ(r->ChannelOfFilters(5, 3), 2);
    // Both filters exist, but no channel uses 580 together with 520. The next line asks for an
    // excitation position that does not exist. Both give -1, so the caller has to check before
    // using the result as an index.
    EXPECT_EQ(r->ChannelOfFilters(5, 1), -1);
    EXPECT_EQ(r->ChannelOfFilters(9, 1), -1);


    Intf<IQblDispatcherThread> dispatcher(Rtl::New<TQblDispatcherThread>(false, "PlateRunEvents"));
    PlateRunChecks::TRunEvents events;
    r->SetRunDispatcher(dispatcher.get());
    // The lambda refers to local variables of this test, so it has to be replaced or removed
    // before they leave their scope. The code does this before it stops the dispatcher.
    r->SetOnRunEvent([&](zd::IEMRun* run, zd::TEMRunEventType t, zd::TEMRunEventData& d) { events.Add(run, t, d); });

    instrument->SetState(zd::isDisconnected);
    // Starting needs an instrument that is connected, although CheckInstrumentState let a
    // disconnected one pass. The refused call has published its start event already, which is why
    // one start more is counted below.
    EXPECT_THROW(r->HandleRunStart(nullptr), Rtl::EAssertionFailed);
    instrument->SetState(zd::isConnected);
    // The start changes two states at once: the run becomes active and so does its instrument.
    r->HandleRunStart(nullptr);
    EXPECT_EQ(r->GetState(), rsActive);
    EXPECT_EQ(instrument->GetState(), zd::isActive);
    r->HandleCyclingTemps(nullptr, 1500, 0, 61.25);
    r->HandleEndSegment(nullptr, 2, 1, 0);
    // The program number passed on the next line is an index from zero, while the run keeps the
    // number of programs completed. The end of program 0 therefore makes it 1.
    r->SetCompletedProgramNo(0);
    r->HandleEndProgram(nullptr, 0);
    EXPECT_EQ(r->GetCompletedProgramNo(), 1);
    // The first flag says that the request was rejected, so the program keeps its 3 cycles. The
    // second request is accepted and the four cycles are added, 3 + 4 = 7. Both are published as
    // events.
    r->HandleAdditionalCycles(nullptr, true, 1, 4);
    EXPECT_EQ(list->GetPrograms(1)->GetCycles(), 3);
    r->HandleAdditionalCycles(nullptr, false, 1, 4);
    EXPECT_EQ(list->GetPrograms(1)->GetCycles(), 7);
    EXPECT_NO_THROW(r->Abort()); // no activity: nothing to stop
    // An empty exception pointer means that the run ended without an error, so it counts as
    // completed and the instrument goes back to connected.
    std::exception_ptr none;
    r->HandleRunEnd(nullptr, none);
    EXPECT_EQ(r->GetState(), rsCompleted);
    EXPECT_EQ(instrument->GetState(), zd::isConnected);
    ASSERT_TRUE(events.WaitFor(8));
    const std::vector<zd::TEMRunEventType> kinds = {zd::retStart, zd::retAcquisition, zd::retSegment, zd::retEndProgram,
                                                    zd::retAdditionalCycles, zd::retAdditionalCycles, zd::retComplete};
    // One event per handler call (the test publishes them in this order, the start twice: one refused).
    std::vector<zd::TEMRunEventType> seen;
    for (auto& e : events.Items) seen.push_back(e.first);
    ASSERT_EQ(seen.size(), 8u);
    seen.erase(seen.begin()); // the refused start published its event before the state check
    EXPECT_EQ(seen, kinds);
    const auto& temp = events.Items[2].second;
    // The event data is a block of bytes that is read by offset. The time takes the first 8 bytes,
    // so the temperature starts at offset 8. The layout is fixed, and a reader has to use the same
    // types as the writer.
    EXPECT_EQ(temp.Get<double>(0), 1500.0);
    EXPECT_EQ(temp.Get<double>(8), 61.25);
    ASSERT_EQ(r->GetTemperatureLog()->GetCount(), 1);
    const auto& seg = events.Items[3].second;
    EXPECT_EQ(seg.Get<std::int32_t>(0), 2);
    // The program name is stored with its length in the byte at offset 4 and its characters from
    // offset 5 on. It has no terminating zero to rely on, so the text is built with the length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seg.Bytes + 5), seg.Bytes[4]), "Melt");
    EXPECT_EQ(seg.Get<std::int32_t>(208), 1);
    EXPECT_EQ(seg.Get<std::int32_t>(212), 1);
    EXPECT_EQ(seg.Get<std::int32_t>(216), 3);
    EXPECT_EQ(seg.Get<std::int32_t>(220), 3);
    EXPECT_EQ(events.Items[4].second.Get<std::int32_t>(0), 1);
    // The first byte holds the rejection, offset 4 the program and offset 8 the number of cycles.
    // The program with index 1 is reported as 2, counted from one, and a rejected request reports
    // 0 there.
    const auto& rejected = events.Items[5].second;
    EXPECT_EQ(rejected.Bytes[0], 1);
    EXPECT_EQ(rejected.Get<std::int32_t>(4), 0);
    EXPECT_EQ(rejected.Get<std::int32_t>(8), 4);
    const auto& accepted = events.Items[6].second;
    EXPECT_EQ(accepted.Bytes[0], 0);
    EXPECT_EQ(accepted.Get<std::int32_t>(4), 2);
    EXPECT_EQ(events.Items[7].second.Get<double>(0), r->GetEndTime());

    // Plate acquisitions through the run's intake: the channel of a record comes from its filters, a complete
    // measurement lands in the run's store as one cycle, with its events.
    Intf<BaseModel::IAcquisitionStore> store = Rtl::Supports<BaseModel::IAcquisitionStore>(r->GetAcquisitionStore());
    ASSERT_TRUE(store);
    // Prepares the store for records with four values each and for three channels, as they are
    // sent below.
    store->Initialize(4, 3);
    PlateRunChecks::TRunEvents intake;
    r->SetOnRunEvent([&](zd::IEMRun* run, zd::TEMRunEventType t, zd::TEMRunEventData& d) { intake.Add(run, t, d); });
    // Opens the intake of measurements and sets the stop point to cycling. It has to be called
    // before the first record and again after HandleAfterCycling, as is done for the stray record
    // below.
    r->HandleBeforeCycling(nullptr);
    EXPECT_EQ(r->GetStopPoint(), DeviceModel::intATInstrument::rspCycling);
    const std::int32_t filters[3][2] = {{4, 1}, {4, 2}, {5, 3}};
    // The records are sent in the order 2, 0, 1, while the store is expected to hold them by
    // channel number. The first value of each is its channel number plus one, so a record in the
    // wrong place would be noticed.
    for (int c : {2, 0, 1}) {
        intVKTDevice::TAcqRec rec;
        rec.ProgramNo = 1;
        rec.SegmentNo = 1;
        rec.CycleNo = 1;
        rec.ExcitationFilter = filters[c][0];
        rec.EmissionFilter = filters[c][1];
        rec.IntegrationTime = 20;
        rec.RefValue = 50;
        rec.ScalingFactor = 10000;
        rec.IsValid = true;
        rec.FloPoints = {float(c + 1), float(c + 2), float(c + 3), float(c + 4)};
        r->HandleVKTAcq(rec, false);
    }
    std::exception_ptr afterCycling;
    // Ends the intake, with an empty exception pointer for "no error". The store is examined after
    // this call, when the three records have to form a single cycle.
    r->HandleAfterCycling(nullptr, afterCycling);
    ASSERT_EQ(store->GetCycleCount(), 1);
    ASSERT_EQ(store->GetCycles(0)->AcquisitionCount(), 3);
    for (int c = 0; c < 3; ++c) {
        auto* acq = dynamic_cast<impVKTAcquisitionStore::TVKTFloAcquisition*>(store->GetCycles(0)->Acquisitions(c));
        ASSERT_NE(acq, nullptr);
        EXPECT_EQ(acq->ChannelNo, static_cast<std::uint32_t>(c));
        EXPECT_EQ(acq->FloPoints[0], float(c + 1));
    }
    // A filter pair of no active channel is refused.
    intVKTDevice::TAcqRec stray;
    stray.ProgramNo = stray.SegmentNo = stray.CycleNo = 1;
    stray.ExcitationFilter = 5;
    stray.EmissionFilter = 1;
    stray.FloPoints.assign(4, 1.0f);
    r->HandleBeforeCycling(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { r->HandleVKTAcq(stray, false); }), 9145);
    // The generic path writes rows of the raw acquisition table.
    Intf<IRWAcquisitionTable> raw = r->GetRawAcquisitionObject()->GetTable();
    // The table's rows get two channels, so a generic record has to bring two values. The record
    // with a single value further down raises a range error and adds no row.
    raw->SetChannelCount(2);
    DeviceModel::intXRL::TDataAcqRec generic;
    generic.Program = 1;
    generic.Segment = 0;
    generic.Cycle = 2;
    generic.Position = 7;
    generic.Values = {11.5, 12.5};
    r->HandleCyclingMeasurement(nullptr, generic);
    ASSERT_EQ(raw->GetCount(), 1);
    EXPECT_EQ(raw->GetItems(0)->SampleNo, 7);
    EXPECT_EQ(raw->GetItems(0)->CycleNo, 2);
    EXPECT_EQ(raw->GetItems(0)->GetRawFluor(1), 12.5);
    generic.Values = {1.0};
    EXPECT_THROW(r->HandleCyclingMeasurement(nullptr, generic), Rtl::ERangeError);
    // Start of cycling, three acquisitions with the new cycle's segment event, twice the cycling start, the
    // generic row with its segment event.
    ASSERT_TRUE(intake.WaitFor(8));
    std::vector<zd::TEMRunEventType> intakeKinds;
    for (auto& e : intake.Items) intakeKinds.push_back(e.first);
    EXPECT_EQ(intakeKinds, (std::vector<zd::TEMRunEventType>{zd::retStartCycling, zd::retSampleAcquisition, zd::retSegment,
                                                             zd::retSampleAcquisition, zd::retSampleAcquisition,
                                                             zd::retStartCycling, zd::retSampleAcquisition,
                                                             zd::retSegment}));
    // The order matters: first no handler is left that could reach the local recorders, then the
    // run lets go of the dispatcher, and then the thread is told to end and waited for. After that
    // no event can arrive while the locals are being destroyed.
    r->SetOnRunEvent(nullptr);
    r->SetRunDispatcher(nullptr);
    dispatcher->Terminate();
    dispatcher->WaitFor();

    // The module's set-up with the instrument manager loaded: detector, default sub class, channel count.
    auto manager = DeviceModel::intZDInstrument::InstrumentManager();
    // The chain may hold detectors of other families already, so the test expects one more than
    // before and not a fixed number.
    const std::int32_t detectors = manager->GetInstrumentDetectorChain()->GetCount();
    impVKTPort::RegisterPortService();
    run::RunModuleInitProc(Extension.get());
    ASSERT_TRUE(run::RunModuleDefaultSubClass());
    EXPECT_EQ(manager->GetInstrumentDetectorChain()->GetCount(), detectors + 1);
    // The module, the instrument manager and the list all have to give the very same object, not
    // just an equal one. The channel count set on it below is thus seen by all of them.
    EXPECT_EQ(manager->GetDefInstrumentSubClass().get(), run::RunModuleDefaultSubClass().get());
    EXPECT_EQ(list->GetDefInstrumentSubClass().get(), run::RunModuleDefaultSubClass().get());
    {
        // The family's port service holds the two default ports, once however often the module starts.
        Intf<DeviceModel::intAnyPort::IPortService> ports =
            DeviceModel::impIOPortClasses::PortManager()->GetService(impVKTPort::VKTPortServiceName);
        ASSERT_TRUE(ports);
        // The second start has to find the two ports already there. The list of names shows that
        // it has neither doubled them nor changed their order.
        run::RunModuleInitProc(Extension.get());
        Rtl::TStringList names;
        ports->GetPortList(&names);
        const std::string address = impVKTInstrument::DefaultInstrumentAddress();
        ASSERT_EQ(names.Count(), 2);
        EXPECT_EQ(names.Get(0), "VKT on " + address);
        EXPECT_EQ(names.Get(1), "VKT on localhost");
        // The configuration of a port is a text of the form key=value with the address in it, and
        // the address is also part of the port's name.
        EXPECT_EQ(ports->GetPort("VKT on " + address)->GetConfig(), "IPAddress=" + address);
        EXPECT_EQ(ports->GetPort("VKT on localhost")->GetConfig(), "IPAddress=localhost");
        EXPECT_TRUE(Rtl::Supports<intVKTDevice::IVKTPort>(ports->GetPort("VKT on localhost")));
        // The port manager is not part of the fixture, so the registration made above is taken
        // back by hand.
        impVKTPort::UnregisterPortService();
    }
    run::InitDetectionFormats(nullptr);
    // Without a container there is no format to count channels in, so the family's maximum of 6 is
    // used.
    EXPECT_EQ(run::RunModuleDefaultSubClass()->GetChannels(), 6);
    Intf<IEMRoot> container = Make("DTFormatContainer");
    Intf<ZDTFormatContainer> formats = container ? Rtl::Supports<ZDTFormatContainer>(container) : nullptr;
    ASSERT_TRUE(formats);
    {
        formats->GetDetectionFormats()->SetDetectionFormatClassName("VKTDetectionFormat");
        Intf<IDetectionFormat> two = formats->GetDetectionFormats()->AddNewFormat("Two");
        formats->GetDetectionFormats()->SetDefaultFormat(two.get());
        for (const char* name : {"A", "B"}) Rtl::As<IChannelList>(two)->AddNewChannel(name)->SetActive(true);
        run::InitDetectionFormats(container.get());
        // With a container, the default format gives the number: its two channels replace the 6 of
        // before.
        EXPECT_EQ(run::RunModuleDefaultSubClass()->GetChannels(), 2);
    }
    // Has to undo the start of the module, since the default sub class is held by the module and
    // would otherwise live on after the services of this test.
    run::RunModuleUnloadProc(Extension.get());
    EXPECT_FALSE(run::RunModuleDefaultSubClass());
}

} // namespace PlateModelTests
