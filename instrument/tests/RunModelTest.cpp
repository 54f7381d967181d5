// The run model on the experiment-model service: the run protocol (setters and their notifications, slope rules,
// acquisition modes, descriptions, streams of older class versions), the run preview against golden points, the
// restart rules and the colour-compensation cadence, and the instrument activities with their threads.

#include "instrument/anyport/impDeviceLanguages.h"
#include "instrument/anyport/impVirtualDevice.h"
#include "instrument/impATInstrument.h"
#include "instrument/xrl/impPortTransmitter.h"
#include "instrument/xrl/impThermoCycler.h"
#include "instrument/impZDInstrumentActivity.h"
#include "instrument/tests/InstrumentFamily.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "persistence/uZDXML.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TraceCapture.h"
#include "model/uXMLSummaryGenerator.h"
#include "model/samples/impChannel.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace RunModelTests {

using namespace BaseModel;
using namespace DeviceModel::impZDRun;
using namespace DeviceModel::impATRun;
using namespace DeviceModel::intATInstrument;
using namespace DeviceModel::impZDInstrumentActivity;
using namespace InstrumentFamily;
using DeviceModel::intZDInstrument::EInstrument;
using DeviceModel::intZDInstrument::IEMRunProgramList;
using Rtl::IInterface;
using Rtl::Intf;

// The values follow the order of the mode names that the program list gives out, None, Single,
// Continuous, Step, so a constant here is also the position of its name in that list. The segment
// tables of the tests use them as plain numbers.
constexpr TATAcquisitionMode amNone = 0, amSingle = 1, amContinuous = 2, amStep = 3;

// Records modification notifications. The two vectors run in parallel: entry i of Types belongs to
// entry i of Names. Handlers are bound to the address of the recorder, so it has to outlive the
// binding; the tests remove the handler before the recorder goes out of scope.
struct TChanges {
    std::vector<std::string> Names;
    std::vector<TModificationType> Types;
    // The sender and the root are ignored: the tests judge only which names were announced, how,
    // and in which order.
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
        Names.push_back(name);
        Types.push_back(type);
    }
};

// Gives each test a loaded experiment model and helpers to make, stream and rewrite its objects.
// Objects come from the model service by class, so Make works only between SetUp and the end of
// the test.
class RunProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema module is loaded before the experiment model, and AfterLoad is called once
        // both are in. If the model module does not offer its service, the assertion ends SetUp
        // before AfterLoad.
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    // The service reference is given up while the harness that loaded the module still exists.
    void TearDown() override { Service = nullptr; }

    // Creates an object of class T without an owner and with an empty name. The returned reference
    // is taken while the local one still holds the object, so it is not freed in between. Were the
    // object not a T, the cast would give an empty reference instead of an error.
    template <class T>
    Intf<T> Make() {
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&T::StaticClass(), nullptr, std::string());
        return Intf<T>(dynamic_cast<T*>(made->GetObject()));
    }
    // The fourth argument stays false for a full stream. The run streaming test calls the same
    // function with true there to get the shorter template form.
    static std::string Xml(IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, true, true, false, 1); }
    // Reads into an object that exists already, so a test can read a second stream into the same
    // object and see what is replaced.
    static void Read(const std::string& xml, IInterface* obj) {
        BaseStore::uZDXML::XMLStringToObject(xml, obj, nullptr, true, false, true);
    }
    // The stream with the class's version attribute replaced.
    static std::string WithVersion(std::string xml, const std::string& cls, int from, int to) {
        // The text searched for holds the class and the version together, for example
        // class="TFamilyRunSegment" version="2", so a test that names the wrong current version
        // fails here and does not pass by accident.
        const std::string old = "class=\"" + cls + "\" version=\"" + std::to_string(from) + "\"";
        const auto at = xml.find(old);
        EXPECT_NE(at, std::string::npos) << xml;
        // A missing text is reported by an EXPECT, since a fatal assertion is not possible in a
        // function that returns a value. The stream then goes back unchanged. Only the first match
        // is rewritten.
        if (at != std::string::npos)
            xml.replace(at, old.size(), "class=\"" + cls + "\" version=\"" + std::to_string(to) + "\"");
        return xml;
    }
    // Changes the first match only, so the text given must not occur earlier in the stream with
    // another meaning. The fatal assertion leaves this helper, not the test that called it.
    static void Replace(std::string& xml, const std::string& from, const std::string& to) {
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << xml;
        xml.replace(at, from.size(), to);
    }
    // A protocol of the family with its list; programs of (analysis mode, cycles, segments).
    struct TSegmentSpec {
        // The fields stand in the order the tables of the tests fill them, so the frequent short
        // form is mode, target, slope, hold. A slope of 0 gives no rate of its own; the single
        // acquisition preview then heats at 3 degrees per second. For a step segment the slope is
        // the size of the step.
        TATAcquisitionMode Mode;
        std::int32_t Target;
        double Slope;
        std::uint16_t Hold;
        std::int32_t Target2 = 0;
        double StepSize = 0;
        std::int32_t StepDelay = 0;
    };
    // Describes one program; its segments replace those the new program starts with.
    struct TProgramSpec {
        std::string Mode;
        std::int32_t Cycles;
        std::vector<TSegmentSpec> Segments;
    };
    // Turns the tables into real objects through the same setters the application uses, so the
    // rules of those setters apply to the tables as well. The seek temperature is where a preview
    // starts, 30 unless a test gives another.
    Intf<TFamilyRunProgramList> MakeList(const std::vector<TProgramSpec>& programs, std::int32_t seekTemp = 30) {
        auto list = Make<TFamilyRunProgramList>();
        list->SetSeekTemp(seekTemp);
        for (const TProgramSpec& p : programs) {
            Intf<IEMRunProgram> program = list->CreateProgram();
    // Switched on for each program, so that a table may also put continuous segments into a
    // quantification program, where they are not allowed otherwise.
    program->SetUseContinuousInQuants(true);
            program->SetAnalysisMode(p.Mode);
            program->SetCycles(p.Cycles);
            Intf<IEMList> segments = ListOf(program->GetSegments().get());
            // A new program brings one segment of its own. Without this it would stand before the
            // segments of the table and shift their indexes.
            segments->Clear(false, false);
            for (const TSegmentSpec& s : p.Segments) {
                Intf<IATRunSegment> segment = Rtl::As<IATRunSegment>(program->CreateSegment());
                segment->SetAcquisitionMode(s.Mode);
                segment->SetTarget(s.Target);
                segment->SetSlope(s.Slope);
                // The family refuses a hold below 2, so a table entry of 0 or 1 leaves the hold of
                // 1 that a new segment has. Previews count with that 1, not with 0.
                segment->SetHold(s.Hold);
                segment->SetTarget2(s.Target2);
                segment->SetStepSize(s.StepSize);
                segment->SetStepDelay(s.StepDelay);
                segments->Add(Rtl::As<IEMRoot>(segment).get(), false);
            }
            list->Add(Rtl::As<IEMRoot>(program).get(), false);
        }
        // The list is complete here: each program was added after its segments, so the order and
        // indexes in the list are those of the tables.
        return list;
    }

    // Declared before the service reference, so it is destroyed after it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// ---- Segments

TEST_F(RunProtocol, SegmentSettersAnnounceOnlyChangesUnderTheirNames) {
    auto segment = Make<TFamilyRunSegment>();
    // A cleared segment: hold 1, target 95, the default slope, no acquisitions.
    EXPECT_EQ(segment->GetHold(), 1);
    EXPECT_EQ(segment->GetTarget(), 95);
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 1.5);
    EXPECT_EQ(segment->GetAcquisitionMode(), amNone);
    EXPECT_FALSE(segment->GetHasAcquisitions());

    // The recorder is attached after the checks of the cleared values, so it holds only what the
    // setters below announce.
    TChanges seen;
    segment->AddModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    segment->SetHold(1);      // below the least hold of 2: refused
    segment->SetHold(30);
    segment->SetHold(30);     // unchanged
    segment->SetHoldHigh(1);  // 286: the high byte is not limited
    segment->SetHoldLow(0);   // 256
    segment->SetTarget(60);
    segment->SetTarget2(70);
    segment->SetStepDelay(3);
    segment->SetStepSize(0.5);
    // A value that is not a number is unequal to everything, itself included, so a plain
    // comparison with the old slope would take it for a change. The expected list has no "Slope":
    // the setter must drop it silently.
    segment->SetSlope(std::nan(""));
    segment->SetAcquisitionMode(amContinuous);
    segment->RemoveModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    // Eleven calls give eight names. The first hold, the repeated hold of 30 and the slope that is
    // not a number leave no entry. The two byte setters announce under their own names, not under
    // "Hold".
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"Hold", "HoldHigh", "HoldLow", "Target", "Target2", "StepDelay",
                                                     "StepSize", "AcquisitionMode"}));
    // The hold is a 16-bit value put together from its bytes: 30 with a high byte of 1 is 256 + 30
    // = 286, and with a low byte of 0 it becomes 1 * 256 + 0 = 256.
    EXPECT_EQ(segment->GetHold(), 256);
    EXPECT_EQ(segment->GetHoldHigh(), 1);
    EXPECT_EQ(segment->GetHoldLow(), 0);
    EXPECT_TRUE(segment->GetHasAcquisitions());
}

// A slope that a new limit shuts out is not moved to the limit but set back to the default of 1.5.
// With a slope of 4, a greatest slope of 3 gives 1.5, not 3.
TEST_F(RunProtocol, SlopeLimitsResetTheSlopeToItsDefault) {
    auto segment = Make<TFamilyRunSegment>();
    segment->SetSlope(4);
    TChanges seen;
    segment->AddModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    segment->SetMaxSlope(3);
    // The limit is announced first and the slope it pushed out second. The limit is a
    // non-persistent update, the slope an ordinary one, so a listener can tell which of the two
    // changes what is stored.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"MaxSlope", "Slope"}));
    EXPECT_EQ(seen.Types, (std::vector<TModificationType>{mtNonPersistentUpdate, mtUpdate}));
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 1.5);
    // Only the contents are cleared. The recorder keeps its address, so the handler stays bound.
    seen = {};
    segment->SetSlope(2);
    segment->SetMinSlope(2.5);
    // The first "Slope" is the setter's own, the last one the reset: 2 lies below the new least
    // slope of 2.5. The default is put in as it is, so 1.5 stands although it lies below 2.5 too.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"Slope", "MinSlope", "Slope"}));
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 1.5);
    segment->RemoveModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    // The range at once: a slope outside it becomes the default.
    segment->SetSlope(0.5);
    // Sets both limits in one call, and both can be read back. The slope of 1.5 lies within 1 to
    // 2.
    segment->SetSlopeRange(1, 2, true);
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 1.5);
    EXPECT_DOUBLE_EQ(segment->GetMinSlope(), 1);
    EXPECT_DOUBLE_EQ(segment->GetMaxSlope(), 2);
}

// ---- Programs

TEST_F(RunProtocol, AllowedAcquisitionModesFollowTheAnalysisMode) {
    // Acquisition modes are not stored with a program but worked out from its analysis mode and
    // the flag for continuous quantification, so changing either changes the answer at once.
    auto program = Make<TFamilyRunProgram>();
    // A cleared thermocycler program: "Program", one cycle, one segment.
    EXPECT_EQ(program->GetName(), "Program");
    EXPECT_EQ(program->GetCycles(), 1);
    EXPECT_EQ(ListOf(program->GetSegments().get())->GetCount(), 1);
    // The flag matters only in the two quantification rows. Melting and colour compensation
    // programs offer continuous acquisition with the flag off.
    const struct {
        const char* Mode;
        bool Continuous;
        const char* Strings;
    } rows[] = {
        {"None", false, "None\r\n"},
        {"Melting Curves", false, "None\r\nContinuous\r\n"},
        {"Color Compensation", false, "None\r\nContinuous\r\n"},
        {"Quantification", false, "None\r\nSingle\r\n"},
        {"Quantification", true, "None\r\nSingle\r\nContinuous\r\n"},
    };
    for (const auto& row : rows) {
        program->SetAnalysisMode(row.Mode);
        program->SetUseContinuousInQuants(row.Continuous);
        // Each name ends with a line break, the last one too, as a string list gives its text.
        EXPECT_EQ(program->GetValidAcquisitionModeStrings()->Text(), row.Strings) << row.Mode;
        EXPECT_TRUE(program->IsValidAcquisitionMode(amNone));
        // None is valid in each row and Step in none of them, though the program list knows Step
        // as a mode.
        EXPECT_FALSE(program->IsValidAcquisitionMode(amStep));
    }
    // Mode names are compared with regard to case. The setter takes the unknown name without
    // complaint; the error comes when the valid modes are asked for.
    program->SetAnalysisMode("quantification");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { program->GetValidAcquisitionModes(); }),
              "Unknown AnalysisMode: quantification");
}

// The description is built from the current name, mode and cycle count. The word "cycle" is
// singular for 1 and plural for 45.
TEST_F(RunProtocol, ProgramDescriptionsAndSingleAcquisitions) {
    auto program = Make<TFamilyRunProgram>();
    program->SetName("Cycling");
    program->SetAnalysisMode("Quantification");
    EXPECT_EQ(program->GetDescription(), "Cycling is a Quantification program with 1 cycle.");
    program->SetCycles(45);
    EXPECT_EQ(program->GetDescription(), "Cycling is a Quantification program with 45 cycles.");
    EXPECT_FALSE(program->GetHasSingleAcqMode());
    EXPECT_FALSE(program->GetHasAcquisitions());
    // The change is made on the segment, not on the program. Both answers of the program turn
    // true, so they are taken from its segments and not from a flag of its own.
    Rtl::As<IATRunSegment>(program->GetSegments()->GetSegments(0))->SetAcquisitionMode(amSingle);
    EXPECT_TRUE(program->GetHasSingleAcqMode());
    EXPECT_TRUE(program->GetHasAcquisitions());
}

TEST_F(RunProtocol, TemperatureDirectionAndColourCompensationPrograms) {
    // The temperatures run 95, 60, 72, then three times 65 and 95, then 40, after a seek
    // temperature of 30. The tests below give a program and a segment index into this table.
    auto list = MakeList({{"Quantification", 1, {{amNone, 95, 0, 10}, {amNone, 60, 0, 10}, {amSingle, 72, 0, 10}}},
                          {"Melting Curves", 3, {{amNone, 65, 0, 10}, {amContinuous, 95, 0.1, 0}}},
                          {"None", 1, {{amNone, 40, 0, 10}}}});
    // The very first segment is compared with the seek temperature: 95 is above 30, so it heats.
    // Then 60 comes after 95 and cools, and 72 comes after 60 and heats.
    EXPECT_FALSE(list->IsTempGoingDown(0, 0));
    EXPECT_TRUE(list->IsTempGoingDown(0, 1));
    EXPECT_FALSE(list->IsTempGoingDown(0, 2));
    // The first segment of a program that cycles and ends higher than it starts goes down to its start.
    EXPECT_TRUE(list->IsTempGoingDown(1, 0));
    // The first segment of a later program is compared with the end of the program before it: 40
    // comes after 95.
    EXPECT_TRUE(list->IsTempGoingDown(2, 0));
    // There is no program 3. The question is answered with false and raises nothing.
    EXPECT_FALSE(list->IsTempGoingDown(3, 0));
    // Program 1 counts here although its mode is "Melting Curves" and not "Color Compensation". A
    // list that holds only a quantification program with single acquisitions gives -1.
    EXPECT_EQ(list->LastCCProgram(), 1);
    EXPECT_EQ(MakeList({{"Quantification", 1, {{amSingle, 60, 0, 1}}}})->LastCCProgram(), -1);
    EXPECT_EQ(list->GetDetectionFormatClassname(), "DetectionFormat");
}

// ---- Program list and protocol

TEST_F(RunProtocol, ProgramListDefaultsAndProtocolDefault) {
    // The values a list has before anything is set, and the mode names it offers, in the order of
    // the constants at the top.
    auto list = Make<TFamilyRunProgramList>();
    EXPECT_EQ(list->GetSeekTemp(), 30);
    EXPECT_EQ(list->GetAcquisitionModes()->Text(), "None\r\nSingle\r\nContinuous\r\nStep\r\n");
    EXPECT_EQ(list->GetAnalysisModes()->Text(), "None\r\nQuantification\r\nMelting Curves\r\nColor Compensation\r\n");
    TChanges seen;
    list->AddModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    list->SetSeekTemp(40);
    list->SetSeekTemp(40);
    list->SetMaxPositionsToSeek(12);
    list->SetChannelCount(6);
    list->RemoveModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    // Four calls give three names, because the second 40 changes nothing.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"SeekTemp", "MaxPositionsToSeek", "ChannelCount"}));

    auto protocol = Make<TATRunProtocol>();
    // The protocol makes its list itself; the cast proves that it is of the family's class and not
    // the general one.
    ASSERT_NE(dynamic_cast<TFamilyRunProgramList*>(protocol->ProgramList()), nullptr);
    // Before this call the protocol holds no program to run. The default brings one program and a
    // limit of 32 positions to seek.
    protocol->ApplyDefault();
    EXPECT_EQ(protocol->GetMaxPositionsToSeek(), 32);
    EXPECT_EQ(protocol->ProgramList()->GetCount(), 1);
    protocol->SetChannelCount(4);
    // The protocol keeps no separate channel count: what is set on it arrives at its list.
    EXPECT_EQ(protocol->ProgramList()->GetChannelCount(), 4);
}

// With AskBase set, the family's list passes the question on to its parent, which cannot answer
// it. The message names the class of the object, TFamilyRunProgramList, and not the parent whose
// code raises it, so it points to the class that needs the method.
TEST_F(RunProtocol, ABaseProgramListNamesTheMissingOverride) {
    auto list = Make<TFamilyRunProgramList>();
    list->AskBase = true;
    // The question is asked twice because one helper looks at the error number and the other at
    // the class and the message.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { list->GetDefInstrumentSubClass(); }), 9019);
    EXPECT_EQ(TnTest::MessageOf<DeviceModel::EInstException>([&] { list->GetDefInstrumentSubClass(); }),
              "Class TFamilyRunProgramList needs to override GetDefInstrumentSubClass and not call inherited.");
}

// The values set here differ from the defaults: 45 instead of 30 for the seek temperature, 72
// instead of 95 for the target. A property that was not read back would therefore show its default
// and fail.
TEST_F(RunProtocol, AProtocolStreamsAndReadsBack) {
    auto protocol = Make<TATRunProtocol>();
    protocol->ApplyDefault();
    auto* list = dynamic_cast<TFamilyRunProgramList*>(protocol->ProgramList());
    Intf<IEMRunProgram> program = list->GetPrograms(0);
    program->SetAnalysisMode("Melting Curves");
    program->SetCycles(3);
    Intf<IATRunSegment> segment = Rtl::As<IATRunSegment>(program->GetSegments()->GetSegments(0));
    segment->SetAcquisitionMode(amContinuous);
    segment->SetStepSize(2.5);
    segment->SetTarget(72);
    list->SetSeekTemp(45);
    protocol->SetChannelCount(6);
    const std::string xml = Xml(protocol->AsEMRoot());

    auto back = Make<TATRunProtocol>();
    Read(xml, back->AsEMRoot());
    auto* backList = dynamic_cast<TFamilyRunProgramList*>(back->ProgramList());
    ASSERT_EQ(backList->GetCount(), 1);
    EXPECT_EQ(backList->GetSeekTemp(), 45);
    EXPECT_EQ(backList->GetChannelCount(), 6);
    EXPECT_EQ(backList->GetMaxPositionsToSeek(), 32);
    Intf<IEMRunProgram> backProgram = backList->GetPrograms(0);
    EXPECT_EQ(backProgram->GetAnalysisMode(), "Melting Curves");
    EXPECT_EQ(backProgram->GetCycles(), 3);
    Intf<IATRunSegment> backSegment = Rtl::As<IATRunSegment>(backProgram->GetSegments()->GetSegments(0));
    EXPECT_EQ(backSegment->GetAcquisitionMode(), amContinuous);
    EXPECT_DOUBLE_EQ(backSegment->GetStepSize(), 2.5);
    EXPECT_EQ(backSegment->GetTarget(), 72);
    // Writing the copy again must give the same text. This also covers properties that have no
    // check of their own above.
    EXPECT_EQ(Xml(back->AsEMRoot()), xml);

    // Without "SeekTemp" a list reads 0.
    std::string noSeek = xml;
    // Renaming the property leaves a well-formed stream in which "SeekTemp" is missing and an
    // unknown name takes its place; the reader passes over the unknown one. The result is 0 and
    // not the 30 of a new list.
    Replace(noSeek, "name=\"SeekTemp\"", "name=\"SeekTempX\"");
    auto third = Make<TATRunProtocol>();
    Read(noSeek, third->AsEMRoot());
    EXPECT_EQ(dynamic_cast<TFamilyRunProgramList*>(third->ProgramList())->GetSeekTemp(), 0);
}

TEST_F(RunProtocol, StreamsOfOlderClassVersions) {
    // The step size of 2.5 is chosen to be found in the text and to show the change of unit: as
    // tenths it is written 25. The channel count set next is what the oldest version below builds
    // its format from.
    auto list = MakeList({{"Quantification", 2, {{amSingle, 60, 0, 5, 0, 2.5, 0}}}});
    list->SetChannelCount(2);
    const std::string xml = Xml(list->AsEMRoot());

    // A segment of version 1 kept its step size in tenths; "Calibration" and "Autorun" are older mode names.
    std::string old = WithVersion(xml, "TFamilyRunSegment", 2, 1);
    Replace(old, ">2.5<", ">25<");
    Replace(old, ">Quantification<", ">Calibration<");
    auto back = Make<TFamilyRunProgramList>();
    Read(old, back->AsEMRoot());
    Intf<IEMRunProgram> program = back->GetPrograms(0);
    EXPECT_EQ(program->GetAnalysisMode(), "Color Compensation");
    // The reader divides by ten for a segment of version 1: 25 becomes 2.5. Read as a current
    // value it would be 25.
    EXPECT_DOUBLE_EQ(program->GetSegments()->GetSegments(0)->GetStepSize(), 2.5);
    std::string autorun = xml;
    Replace(autorun, ">Quantification<", ">Autorun<");
    // This stream has today's versions, so the old mode name is translated whatever the version
    // says. The same list is read a second time, and program 0 must be the one of the new stream.
    Read(autorun, back->AsEMRoot());
    EXPECT_EQ(back->GetPrograms(0)->GetAnalysisMode(), "None");

    // A list of version 4 keeps its container under "BlockType"; "MaxSamplesToSeek" is the older name.
    std::string v4 = WithVersion(xml, "TEMRunProgramList", 5, 4);
    Replace(v4, "name=\"Container\"", "name=\"BlockType\"");
    Replace(v4, "name=\"MaxPositionsToSeek\"", "name=\"MaxSamplesToSeek\"");
    // The value 7 differs from the default of 32, so the check below can tell a value that was
    // read from one that was left alone.
    list->SetMaxPositionsToSeek(7);
    std::string v4Seek = WithVersion(Xml(list->AsEMRoot()), "TEMRunProgramList", 5, 4);
    // Both names have to be changed together with the version, since a list of version 4 is read
    // by its older names.
    Replace(v4Seek, "name=\"Container\"", "name=\"BlockType\"");
    Replace(v4Seek, "name=\"MaxPositionsToSeek\"", "name=\"MaxSamplesToSeek\"");
    auto fromV4 = Make<TFamilyRunProgramList>();
    Read(v4Seek, fromV4->AsEMRoot());
    EXPECT_EQ(fromV4->GetMaxPositionsToSeek(), 7);
    EXPECT_EQ(fromV4->GetCount(), 1);

    // A list older than version 3 builds a legacy format of ChannelCount channels with its default ratio.
    std::string v2 = WithVersion(xml, "TEMRunProgramList", 5, 2);
    // Nothing but the version is changed. The format below is built because of the version, from
    // the channel count of 2 set above.
    auto fromV2 = Make<TFamilyRunProgramList>();
    Read(v2, fromV2->AsEMRoot());
    Intf<IDetectionFormat> legacy = fromV2->GetDetectionFormat();
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->GetName(), "Legacy format");
    EXPECT_EQ(Rtl::As<IChannelList>(legacy)->GetActiveCount(), 2);
    // The legacy format is the only one: the list does not also take formats from elsewhere.
    EXPECT_EQ(ListOf(fromV2->GetDetectionFormats().get())->GetCount(), 1);
}

// ---- Run preview

TEST_F(RunProtocol, APreviewWithoutProgramsHoldsTheSeekTemperature) {
    // The array of acquisitions goes in with five points to show that the preview empties what it
    // is given and does not append. The temperatures get a single point at time 0.
    auto list = MakeList({}, 42);
    TXYDynArray acquisitions(5), temperatures;
    list->GetRunPreview({}, acquisitions, temperatures);
    EXPECT_TRUE(acquisitions.empty());
    ASSERT_EQ(temperatures.size(), 1u);
    EXPECT_DOUBLE_EQ(temperatures[0].x, 0);
    EXPECT_DOUBLE_EQ(temperatures[0].y, 42);
}

TEST_F(RunProtocol, ASingleAcquisitionReadsEverySample) {
    // From 30 up to 60 at 3 degrees per second (10 s), the overshoot delay of 4 s, a hold of 5 s.
    auto list = MakeList({{"Quantification", 1, {{amSingle, 60, 0, 5}}}});
    // Sample indexes of the rotor positions to read. Each sample costs 0.2 s in a single
    // acquisition, read one after the other.
    const std::vector<std::int32_t> samples{0, 1, 2};
    TXYDynArray acquisitions = list->GetAcquisitionsPreview(samples);
    TXYDynArray temperatures = list->GetTemperaturePreview(samples);
    ASSERT_EQ(acquisitions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Reading starts when the hold ends, at 10 + 4 + 5 = 19 s, and the samples follow at 19,
        // 19.2 and 19.4 s, each at the target of 60.
        EXPECT_NEAR(acquisitions[i].x, 19 + 0.2 * i, 1e-9);
        EXPECT_DOUBLE_EQ(acquisitions[i].y, 60);
    }
    // The points are the start, the end of the ramp, the end of the overshoot delay, the end of
    // the hold and the end of the reading, 19 + 3 * 0.2 = 19.6 s.
    ASSERT_EQ(temperatures.size(), 5u);
    EXPECT_NEAR(temperatures[1].x, 10, 1e-9);
    EXPECT_NEAR(temperatures[2].x, 14, 1e-9);
    EXPECT_NEAR(temperatures[3].x, 19, 1e-9);
    EXPECT_NEAR(temperatures[4].x, 19.6, 1e-9);
    // One cycle with one single acquisition of three samples gives 3. The estimate must agree with
    // the size of the preview above.
    EXPECT_EQ(list->EstimateAcquisitionCount(samples), 3);
}

TEST_F(RunProtocol, APreviewMatchesItsGoldenPoints) {
    // Every kind of segment, cycles with a moving target, a ramp down and a hold under continuous acquisition.
    auto list = MakeList({{"None", 1, {{amNone, 95, 0, 30}}},
                          {"Quantification", 3, {{amNone, 95, 0, 2}, {amSingle, 60, 2.0, 3, 54, 2, 2}}},
                          {"Melting Curves", 1, {{amNone, 65, 0, 2}, {amContinuous, 70, 5, 1}}},
                          {"Color Compensation", 1, {{amStep, 74, 1.5, 2}}}});
    TXYDynArray acquisitions, temperatures;
    list->GetRunPreview({0, 1}, acquisitions, temperatures);
    std::string text;
    // Large enough for a letter and two numbers of a run preview. Four decimals keep the text
    // steady against differences in the last bits of a double.
    char line[96];
    for (const TXYPoint& p : temperatures) {
        std::snprintf(line, sizeof line, "T %.4f %.4f\n", p.x, p.y);
        text += line;
    }
    for (const TXYPoint& p : acquisitions) {
        std::snprintf(line, sizeof line, "A %.4f %.4f\n", p.x, p.y);
        text += line;
    }
    // Temperatures come first and acquisitions after them, each line marked T or A. The golden
    // file is found from the path of this source file, and its lines must keep this order.
    EXPECT_TRUE(TnTest::MatchesGolden(text, TnTest::DataPath(__FILE__, "run_preview.golden.txt")));
}

TEST_F(RunProtocol, ZeroRatesAndStepsReachTheTargetInOneStep) {
    // A continuous segment whose rate is not positive and step segments without a step (slope 0) or with a
    // negative one would never advance.
    // The family's least hold of 2 keeps the hold of 1 a cleared segment has: the hold adds its acquisitions.
    const struct {
        TATAcquisitionMode Mode;
        double Slope;
        std::size_t Acquisitions;
    } rows[] = {{amContinuous, -1, 5}, {amStep, 0, 3}, {amStep, -2, 3}};
    for (const auto& row : rows) {
        // The target is 80 and the seek temperature 30, so the jump runs from 30 to 80 in one
        // step. The hold of 0 in the table is refused by the setter.
        auto list = MakeList({{"Melting Curves", 1, {{row.Mode, 80, row.Slope, 0}}}});
        TXYDynArray acquisitions, temperatures;
        list->GetRunPreview({0}, acquisitions, temperatures);
        ASSERT_FALSE(acquisitions.empty());
        // The first point is still read at the start temperature, and the second already at the
        // target: nothing lies between 30 and 80.
        EXPECT_DOUBLE_EQ(acquisitions.front().y, 30) << row.Mode;
        EXPECT_DOUBLE_EQ(acquisitions[1].y, 80) << row.Mode;
        EXPECT_DOUBLE_EQ(acquisitions.back().y, 80) << row.Mode;
        EXPECT_EQ(acquisitions.size(), row.Acquisitions) << row.Mode;
        // Dividing the distance of 50 degrees by a rate of 0 would give an infinite time, which
        // would spread to each later point. The check makes sure that no such time gets in.
        for (const TXYPoint& p : temperatures) EXPECT_TRUE(std::isfinite(p.x)) << row.Mode;
    }
}

// The thermocycler instrument classes answer their marker beside their parent's interface; the entity's own
// classes do not.
TEST_F(RunProtocol, ThermocyclerInstrumentClassesAnswerTheirMarkers) {
    using namespace DeviceModel::impATInstrument;
    using namespace DeviceModel::intZDInstrument;
    // One object of the thermocycler class and one of a plain class, so that the marker is seen to
    // be present on the first and absent on the second.
    Intf<IEMRoot> at = intDUDuvModelSvc::ExpModel()->CreateObject(&TATInstrument::StaticClass(), nullptr, "AT");
    Intf<IEMRoot> plain = intDUDuvModelSvc::ExpModel()->CreateObject(&TPlainInstrument::StaticClass(), nullptr, "P");
    Intf<IATInstrument> marker = Rtl::Supports<IATInstrument>(at);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(Rtl::Supports<IEMInstrument>(at));
    // The marker reaches the entity's own operations.
    marker->SetId("AT-1");
    // The id is set through the marker and read through the general interface: both lead to the
    // same object.
    EXPECT_EQ(Rtl::Supports<IEMInstrument>(at)->GetId(), "AT-1");
    EXPECT_TRUE(Rtl::Supports<IEMInstrument>(plain));
    EXPECT_FALSE(Rtl::Supports<IATInstrument>(plain));
    // Each row pairs a thermocycler class with the general class it extends, and the marker
    // interface with the interface both classes share.
    const struct {
        Rtl::TClass At, Base;
        const Rtl::TGUID* Marker;
        const Rtl::TGUID* Parent;
    } rows[] = {
        {&TATOperationLog::StaticClass(), &DeviceModel::impZDInstrument::TEMOperationLog::StaticClass(),
         &IATOperationLog::IID, &IEMOperationLog::IID},
        {&TATInstrumentErrorLog::StaticClass(), &DeviceModel::impZDInstrument::TEMInstrumentErrorLog::StaticClass(),
         &IATInstrumentErrorLog::IID, &IEMInstrumentErrorLog::IID},
        {&TATInstrumentDetector::StaticClass(), &DeviceModel::impZDInstrument::TEMInstrumentDetector::StaticClass(),
         &IATInstrumentDetector::IID, &IEMInstrumentDetector::IID},
        {&TATInstrumentSubClass::StaticClass(), &DeviceModel::impZDInstrument::TEMInstrumentSubClass::StaticClass(),
         &IATInstrumentSubClass::IID, &IEMInstrumentSubClass::IID},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.At->ClassName());
        // Runs the same checks on both classes of the row. The shared interface is expected from
        // each, the marker only from the thermocycler class.
        for (const auto& [cls, answersMarker] : {std::pair{row.At, true}, std::pair{row.Base, false}}) {
            Intf<IEMRoot> obj = intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, "x");
            void* p = nullptr;
            // A successful query hands out a counted reference through a bare pointer, so it is
            // released by hand. The pointer is set back to null before the next query, so that a
            // refused one releases nothing.
            EXPECT_EQ(obj->QueryInterface(*row.Parent, &p), Rtl::S_OK);
            if (p) static_cast<IInterface*>(p)->_Release();
            p = nullptr;
            EXPECT_EQ(obj->QueryInterface(*row.Marker, &p) == Rtl::S_OK, answersMarker);
            if (p) static_cast<IInterface*>(p)->_Release();
        }
        // The class can be found by its name. Reading a stream depends on this, as a stream names
        // its classes only as text.
        EXPECT_EQ(Rtl::GetClass(row.At->ClassName()), row.At);
    }
}

// ---- Restart rules and colour-compensation cadence

// Without the model service a run cannot make its parts: the construction fails with an error, and the
// half-made object goes without a crash.
TEST(RunConstruction, WithoutTheModelServiceTheRunFailsCleanly) {
    // A plain test without the fixture, so no module has been loaded and there is no model service
    // to ask. Which error is raised is left open; what counts is that one is raised and that the
    // process lives on.
    EXPECT_ANY_THROW(Rtl::New<InstrumentFamily::TFamilyRun>());
}

// Two questions about the same pair of state and stop point: may the run still be changed as if it
// had not started, and may it be started again. In these rows the answers are opposite with one
// exception: a run that is active and still seeking samples can no longer be changed but can be
// restarted.
TEST(RunRestart, StopPointsDecideRestartAndChanges) {
    using DeviceModel::intZDInstrument::TEMRunState;
    // For aborted and failed runs the stop point decides: once cycling was reached, the samples
    // are spent and both ways are closed. A completed run is closed whatever its stop point says,
    // and one that has not started is open even with a stop point of cycling.
    const struct {
        TEMRunState State;
        TATRunStopPoint StopPoint;
        bool CheckFails;
        bool Restartable;
    } rows[] = {
        {rsNotStarted, rspNone, false, true},         {rsNotStarted, rspCycling, false, true},
        {rsActive, rspSeekingSamples, true, true},    {rsActive, rspCycling, true, false},
        {rsAborted, rspSeekingSamples, false, true},  {rsAborted, rspCycling, true, false},
        {rsAborted, rspAdjustingTemperature, false, true},
        {rsCompleted, rspNone, true, false},          {rsCompleted, rspCycling, true, false},
        {rsError, rspNone, false, true},              {rsError, rspCycling, true, false},
    };
    for (const auto& row : rows) {
        // The state and the stop point are printed as bare numbers one after the other, so a
        // failure shows which row it belongs to.
        EXPECT_EQ(NotStartedCheckFails(row.State, row.StopPoint), row.CheckFails) << int(row.State) << int(row.StopPoint);
        EXPECT_EQ(IsRestartable(row.State, row.StopPoint), row.Restartable) << int(row.State) << int(row.StopPoint);
    }
}

// The distance is counted from the last recorded index and has to be greater than 25, not equal to
// it: after 36, index 61 is 25 further and refused, 62 is 26 further and accepted.
TEST(RunRestart, ContinuousSegmentsRecalculateEvery25Acquisitions) {
    TColorCompCadence cadence;
    // The start of a segment recalculates.
    ASSERT_TRUE(cadence.ShouldRecalculate(10, 1, 0, 0, amContinuous));
    // Asking and recording are separate calls. The index recorded here is the point from which the
    // next distance is counted.
    cadence.Record(10, 1, 0, 0);
    // From 10 to 30 is a distance of 20, too short; from 10 to 36 it is 26.
    EXPECT_FALSE(cadence.ShouldRecalculate(30, 1, 0, 0, amContinuous));
    EXPECT_TRUE(cadence.ShouldRecalculate(36, 1, 0, 0, amContinuous));
    cadence.Record(36, 1, 0, 0);
    EXPECT_FALSE(cadence.ShouldRecalculate(37, 1, 0, 0, amContinuous));
    EXPECT_FALSE(cadence.ShouldRecalculate(61, 1, 0, 0, amContinuous));
    // Index 62 is asked with the step mode while the earlier calls used the continuous one: both
    // modes follow the same distance rule.
    EXPECT_TRUE(cadence.ShouldRecalculate(62, 1, 0, 0, amStep));
    // Single acquisitions only at the segment's start; a new cycle starts again.
    EXPECT_FALSE(cadence.ShouldRecalculate(90, 1, 0, 0, amSingle));
    // Index 90 is refused in the line above, although it is 54 further, because single
    // acquisitions ignore the distance. Only the changed cycle number makes the difference here.
    EXPECT_TRUE(cadence.ShouldRecalculate(90, 1, 0, 1, amSingle));
    // Never for an index not above the last one.
    EXPECT_FALSE(cadence.ShouldRecalculate(36, 2, 0, 0, amSingle));
}

// ---- Activities

// An activity whose work and abort steps are counted; it can fail, finish its work, or wait for an abort.
class TCountingActivity : public TInstrActivity {
    TN_CLASS(TCountingActivity, TInstrActivity)
public:
    // The activity has no controller; the tests drive it directly or through a thread.
    TCountingActivity() : TInstrActivity(nullptr) {}
    // Atomic because in the thread test the work runs on another thread while the test reads the
    // counters and waits for Running. The plain flags below are set before the work starts and
    // only read afterwards.
    std::atomic<int> Executed{0}, Initiated{0}, Completed{0};
    bool Fail = false;
    bool FinishWork = false;
    bool AbortAtEnd = false;
    bool WaitForAbort = false;
    bool UndoBeforeWork = false; // goes through its abort steps when aborted before the work began
    std::atomic<bool> Running{false};

protected:
    // The order of the steps matters. The waiting comes first, the work is reported complete
    // before the abort at the end is requested, and the failure comes last, so that flags can be
    // combined and Executed counts a failing run too.
    void DoExecute() override {
        ++Executed;
        Running = true;
        // The loop has no time limit of its own: a test that sets this flag has to request an
        // abort, or the work does not end.
        if (WaitForAbort)
            while (!LookForAbort()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must come before the abort request of the next line. The withdrawal of a late abort is
        // only seen when the work has already reported itself complete.
        if (FinishWork) SetInProgressState(DeviceModel::intZDInstrument::apsComplete);
        if (AbortAtEnd) RequestAbort();
        if (Fail) throw Rtl::Exception("the work failed");
    }
    // These two only count. The order and the conditions under which they are called are the
    // matter of the base class.
    void DoInitiateAbort() override { ++Initiated; }
    void DoCompleteAbort() override { ++Completed; }
    // Goes through the public abort methods and not the counting ones, so the base class keeps its
    // abort state right and then calls the counters itself. Without the flag the abort leaves no
    // trace in the counters.
    void DoAbortBeforeExecute() override {
        if (!UndoBeforeWork) return;
        InitiateAbort();
        CompleteAbort();
    }
};

// The activities of these tests are made here, with the main activity setting switched off before
// one can be executed. The returned reference keeps the activity alive for the test.
Intf<TCountingActivity> NewActivity() {
    Intf<TCountingActivity> a(Rtl::New<TCountingActivity>());
    a->SetRunAsMainActivity(false);
    return a;
}

// The request is made in the hook that runs before the work. The activity already counts as active
// there, otherwise the request would be refused with error 9017, but its work has not begun.
TEST(InstrumentActivities, AnAbortBeforeTheWorkSkipsIt) {
    using namespace DeviceModel::intZDInstrument;
    // By default nothing is undone; an activity that must stop what came before it goes through its abort steps.
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo);
        auto activity = NewActivity();
        activity->UndoBeforeWork = undo;
        // The name comes from the class name without its leading T.
        EXPECT_EQ(activity->GetName(), "CountingActivity");
        activity->SetBeforeStart([](IInstrActivity* a) { a->RequestAbort(); });
        activity->Execute();
        // The work is skipped in both rounds. Only the number of abort steps differs, 0 or 1 each.
        EXPECT_EQ(activity->Executed, 0);
        EXPECT_EQ(activity->Initiated, undo ? 1 : 0);
        EXPECT_EQ(activity->Completed, undo ? 1 : 0);
        // The final state is the same with and without the abort steps: aborted, with the abort
        // marked complete, so a caller need not know which way was taken.
        EXPECT_EQ(activity->GetState(), amsAborted);
        EXPECT_EQ(activity->GetAbortState(), aasComplete);
        EXPECT_TRUE(activity->GetAborted());
        EXPECT_FALSE(activity->GetIsActive());
    }
}

// An abort that comes when the work is already complete must not turn a success into an abort. The
// activity reports its work complete and then asks for an abort from within the same work.
TEST(InstrumentActivities, AnAbortAfterTheWorkCompletedIsWithdrawn) {
    using namespace DeviceModel::intZDInstrument;
    auto activity = NewActivity();
    activity->FinishWork = true;
    activity->AbortAtEnd = true;
    std::vector<std::string> order;
    activity->SetBeforeStart([&](IInstrActivity*) { order.push_back("before"); });
    // Gets an empty error pointer when the work ended without an exception; the recorded text
    // tells the two cases apart.
    activity->SetAfterEnd([&](IInstrActivity* a, std::exception_ptr e) {
        order.push_back(e ? "after with error" : "after");
        (void)a;
    });
    // Requested from within the work, once it reports its work complete.
    activity->Execute();
    // The request is taken back altogether: the abort state returns to none, no abort step ran and
    // the activity ends complete.
    EXPECT_EQ(activity->GetAbortState(), aasNone);
    EXPECT_EQ(activity->Initiated, 0);
    EXPECT_EQ(activity->GetState(), amsComplete);
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
}

// The failure passes through three places: both abort steps run once, the hook after the end
// receives the exception, and the caller of Execute gets it again.
TEST(InstrumentActivities, AFailingWorkAbortsAndRaisesAgain) {
    using namespace DeviceModel::intZDInstrument;
    auto activity = NewActivity();
    activity->Fail = true;
    std::exception_ptr seen;
    activity->SetAfterEnd([&](IInstrActivity*, std::exception_ptr e) { seen = e; });
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { activity->Execute(); }), "the work failed");
    EXPECT_EQ(activity->GetState(), amsError);
    EXPECT_EQ(activity->Initiated, 1);
    EXPECT_EQ(activity->Completed, 1);
    EXPECT_TRUE(seen);
    // Without abort on exception neither abort step runs.
    activity->SetAbortOnException(false);
    EXPECT_THROW(activity->Execute(), Rtl::Exception);
    EXPECT_EQ(activity->Initiated, 1);
}

// An abort needs something that runs. Requesting and initiating are refused with different error
// numbers, 9017 and 9016, so a caller can tell which step came too early.
TEST(InstrumentActivities, InactiveActivitiesRefuseAborts) {
    auto activity = NewActivity();
    EXPECT_EQ(TnTest::ErrorNoOf([&] { activity->RequestAbort(); }), 9017);
    EXPECT_EQ(TnTest::MessageOf<EInstrument>([&] { activity->InitiateAbort(); }),
              "Can't initiate abort on an inactive activity!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { activity->InitiateAbort(); }), 9016);
}

TEST(InstrumentActivities, AThreadAbortedBeforeItsActivityEntersNone) {
    // The thread is created suspended and is not resumed. The test calls its methods directly,
    // which makes the order of abort and activity certain.
    Rtl::TOwned<TMultiActivityThread> thread = Rtl::NewOwned<TMultiActivityThread>(true, nullptr, "multi");
    thread->RequestAbort();
    // With no activity running there is nothing to pass the request to, so the thread keeps it and
    // counts as aborted at once.
    EXPECT_TRUE(thread->GetAbortRequested());
    EXPECT_TRUE(thread->GetAborted());
    auto activity = NewActivity();
    // Set to true beforehand, so that the check below sees the call reset it.
    bool executed = true;
    EXPECT_FALSE(thread->ExecuteActivity(activity.get(), executed));
    EXPECT_FALSE(executed);
    EXPECT_EQ(activity->Executed, 0);
}

TEST(InstrumentActivities, AThreadForwardsAnAbortToItsRunningActivity) {
    using namespace DeviceModel::intZDInstrument;
    // Declared before the thread, so it is destroyed after it and the thread does not outlive the
    // activity it runs.
    auto activity = NewActivity();
    activity->WaitForAbort = true;
    Rtl::TOwned<TSingleActivityThread> thread =
        Rtl::NewOwned<TSingleActivityThread>(true, nullptr, activity.get(), "single");
    thread->Resume();
    // Waits for at least five seconds in steps of a millisecond until the work has begun. An abort
    // that came earlier would skip the work, which is a different case with its own test.
    for (int i = 0; i < 5000 && !activity->Running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(activity->Running);
    // The activity looks for the abort in its waiting loop, leaves it, and the thread can then be
    // joined. Without the forwarding, WaitFor would not return.
    thread->RequestAbort();
    thread->WaitFor();
    // The request went on to the activity and is not kept by the thread as well. That the thread
    // was aborted shows in GetAborted instead.
    EXPECT_FALSE(thread->GetAbortRequested());
    EXPECT_EQ(activity->GetState(), amsAborted);
    EXPECT_EQ(activity->GetAbortState(), aasComplete);
    EXPECT_EQ(activity->Initiated, 1);
    EXPECT_EQ(activity->Completed, 1);
    EXPECT_TRUE(thread->GetAborted());
}

// ---- The run

// What the application's run-event handler does: the run articles with author "AUT_RUN", then Finish for the
// end events (also when publishing failed). It records what reached it.
struct TRunEventHandler {
    // Not owned: the fixture holds the reference. With no publisher the events are still recorded
    // and the run is still finished.
    BaseRuntime::IPublisher* Publisher = nullptr;
    // Types, Data and OnMain are filled together, one entry for each event, so an index found in
    // one is valid in the others.
    std::vector<DeviceModel::intZDInstrument::TEMRunEventType> Types;
    std::vector<DeviceModel::intZDInstrument::TEMRunEventData> Data;
    std::vector<bool> OnMain;
    std::vector<std::string> FinishErrors;
    int Finished = 0;

    void Handle(DeviceModel::intZDInstrument::IEMRun* run, DeviceModel::intZDInstrument::TEMRunEventType type,
                DeviceModel::intZDInstrument::TEMRunEventData& data) {
        using namespace DeviceModel::intZDInstrument;
        // Recorded before anything is published, so an event is seen even when its article fails.
        // The data is copied, since the event owns the original.
        Types.push_back(type);
        Data.push_back(data);
        OnMain.push_back(Core::isMainThread());
        // A new article has no reference yet. The local holder takes one, so the article is freed
        // after publishing, also when there is no publisher or when publishing fails.
        auto publish = [&](BaseRuntime::IPubArticle* article) {
            Intf<BaseRuntime::IPubArticle> held(article);
            if (Publisher) Publisher->Publish(held.get());
        };
        try {
            switch (type) {
            case retAcquisition: {
                auto* a = Rtl::New<TEMRunAcquisitionArticle>("AUT_RUN", "ART_PROT_ACQUISITION", run);
                // The acquisition event carries two doubles: the elapsed time at byte 0 and the
                // temperature at byte 8. The threads that publish it must write to the same
                // offsets.
                a->SetElapsedTime(data.Get<double>(0));
                a->SetTemperature(data.Get<double>(8));
                publish(a);
                break;
            }
            case retSampleAcquisition: {
                auto* a = Rtl::New<TEMRunSampleAcqArticle>("AUT_RUN", "ART_SAMPLE_ACQUISITION", run);
                // The sample event carries one 32-bit index at byte 0.
                a->SetAcqTblIndex(data.Get<std::int32_t>(0));
                publish(a);
                break;
            }
            // The aborting event is only a notice that the abort has begun. It gives no article;
            // the later abort event does.
            case retAborting: break;
            default: {
                auto* a = Rtl::New<TEMRunArticle>("AUT_RUN", "ART_RUN", run);
                a->SetEventType(type);
                a->SetEventData(data);
                publish(a);
            }
            }
        } catch (...) {
            // The run has to be finished although its end article could not be published,
            // otherwise it would stay open and a test that waits for Finished would run into its
            // time limit. The error is then passed on.
            if (type == retAbort || type == retComplete || type == retError) FinishRun(run);
            throw;
        }
        // Reached only when publishing went well, since the handler above raises again, so a run
        // is finished once for its end event.
        if (type == retAbort || type == retComplete || type == retError) FinishRun(run);
    }
    // Finishing may raise an error that lists its failed steps. It is kept as text, so the events
    // that follow are still handled and a test can look at it.
    void FinishRun(DeviceModel::intZDInstrument::IEMRun* run) {
        ++Finished;
        try {
            run->Finish();
        } catch (const std::exception& e) {
            FinishErrors.push_back(Rtl::ExceptionMessage(e));
        }
    }
};

// Collects the articles that reached a subscriber. Names gets an entry for each article, Values
// only for the two acquisition kinds, with temperatures and table indexes mixed in the order of
// arrival.
struct TArticles {
    std::vector<std::string> Names;
    std::vector<double> Values;
    void Take(BaseRuntime::IPubArticle* a) {
        Names.push_back(a->GetAuthor() + "/" + a->GetName());
        if (auto* acq = dynamic_cast<TEMRunAcquisitionArticle*>(a)) Values.push_back(acq->GetTemperature());
        if (auto* sample = dynamic_cast<TEMRunSampleAcqArticle*>(a)) Values.push_back(sample->GetAcqTblIndex());
    }
};

// Adds the parts that carry events to the model fixture: the publisher with a subscriber, a
// dispatcher thread, and the handler that a run calls.
class RunEvents : public RunProtocol {
protected:
    void SetUp() override {
        // Comes first, because the publisher is taken from the framework that it has brought up.
        RunProtocol::SetUp();
        Publisher = Framework.N.GetPublisher();
        ASSERT_TRUE(Publisher);
        // Listens to the author of the run articles under any name. The same author and pattern
        // are used to unsubscribe.
        Publisher->Subscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TArticles::Take>(&Articles));
        // This thread runs from the start, unlike the run threads below, which are created
        // suspended and resumed once they are set up.
        Dispatcher = Intf<BaseRuntime::IQblDispatcherThread>(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "RunEvents"));
        Handler.Publisher = Publisher.get();
    }
    void TearDown() override {
        // The subscription goes first, so no article reaches the recorder any more. The dispatcher
        // is then told to end, joined and released before the model beneath it is taken down.
        Publisher->Unsubscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TArticles::Take>(&Articles));
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
        Dispatcher = nullptr;
        RunProtocol::TearDown();
    }
    // A run that can publish: it needs the dispatcher, or publishing raises an error, and the
    // handler, or its events are dropped. The handler refers to the fixture, which outlives the
    // runs made in a test.
    Intf<TFamilyRun> NewRun() {
        auto run = Make<TFamilyRun>();
        run->SetRunDispatcher(Dispatcher.get());
        run->SetOnRunEvent([this](DeviceModel::intZDInstrument::IEMRun* r, DeviceModel::intZDInstrument::TEMRunEventType t,
                                  DeviceModel::intZDInstrument::TEMRunEventData& d) { Handler.Handle(r, t, d); });
        return run;
    }
    // A family run thread for the run, started.
    TFamilyRunThread* StartThread(TFamilyRun* run, TFamilyRunThread::TEnd end) {
        // Created suspended, so that the way it ends, its run and its dispatcher are in place
        // before its code begins.
        auto* thread = Rtl::New<TFamilyRunThread>(true, nullptr);
        thread->End = end;
        thread->SetRun(run);
        thread->SetDispatcher(Dispatcher.get());
        // From here the run owns the thread. The returned pointer is only good until the run is
        // given another thread or none.
        run->SetRunThread(thread);
        thread->Resume();
        // Waits at most five seconds for the thread to report its start and raises an error when
        // it does not. Without the wait a test could abort a thread that has not begun.
        run->WaitForRunThreadStart(5000);
        return thread;
    }

    Intf<BaseRuntime::IPublisher> Publisher;
    Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;
    TRunEventHandler Handler;
    TArticles Articles;
};

TEST_F(RunEvents, EventsReachTheHandlerInOrderWithTheirData) {
    using namespace DeviceModel::intZDInstrument;
    auto run = NewRun();
    ASSERT_TRUE(Core::isMainThread());
    TFamilyRunThread* thread = StartThread(run.get(), TFamilyRunThread::Complete);
    // The events are handed over to the main thread, so the test has to run its main loop to
    // receive them. Only joining the thread would leave them waiting.
    EXPECT_TRUE(Core::pumpUntil([&] { return Handler.Finished > 0; }, 5000));
    thread->WaitFor();
    // Four events: the start, one temperature, one sample and the end. The order in the handler is
    // the order in which the thread published them.
    EXPECT_EQ(Handler.Types, (std::vector<TEMRunEventType>{retStart, retAcquisition, retSampleAcquisition, retComplete}));
    for (bool onMain : Handler.OnMain) EXPECT_TRUE(onMain);
    ASSERT_EQ(Handler.Data.size(), 4u);
    // Each event keeps the bytes it was published with, though the producer reused its buffer at once.
    TEMRunEventData expected;
    // A pattern that gives neighbouring bytes different values: byte 0 is 1, byte 1 is 8, byte 2
    // is 15, cut to eight bits where it grows beyond 255. It shows that the whole buffer was
    // carried over and not only the fields in use.
    for (std::size_t i = 0; i < sizeof expected.Bytes; ++i) expected.Bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    expected.Set(0, 12.5);
    expected.Set(8, 61.25);
    EXPECT_EQ(std::memcmp(Handler.Data[1].Bytes, expected.Bytes, sizeof expected.Bytes), 0);
    // Overwrites four bytes only. Bytes 4 to 7 keep the rest of the 12.5 written before, just as
    // in the buffer that the producer used for both events.
    expected.Set(0, std::int32_t(17));
    EXPECT_EQ(std::memcmp(Handler.Data[2].Bytes, expected.Bytes, sizeof expected.Bytes), 0);
    // The start event carries the start time and the end event the end time, each as a double at
    // byte 0, equal to what the run itself reports.
    EXPECT_DOUBLE_EQ(Handler.Data[0].Get<double>(0), run->GetStartTime());
    EXPECT_DOUBLE_EQ(Handler.Data[3].Get<double>(0), run->GetEndTime());
    EXPECT_EQ(run->GetState(), rsCompleted);
    EXPECT_FALSE(run->GetRunning());
    EXPECT_FALSE(run->GetRestartable());
    EXPECT_EQ(Handler.Finished, 1);
    EXPECT_TRUE(Handler.FinishErrors.empty());
    // The start and the end share the article name ART_RUN; the two acquisitions have names of
    // their own.
    EXPECT_EQ(Articles.Names, (std::vector<std::string>{"AUT_RUN/ART_RUN", "AUT_RUN/ART_PROT_ACQUISITION",
                                                        "AUT_RUN/ART_SAMPLE_ACQUISITION", "AUT_RUN/ART_RUN"}));
    EXPECT_EQ(Articles.Values, (std::vector<double>{61.25, 17}));
    run->SetRunThread(nullptr); // the run owns its thread: given back, it is joined and freed
}

TEST_F(RunEvents, AFailingRunEndsWithErrorAndItsMessage) {
    using namespace DeviceModel::intZDInstrument;
    auto run = NewRun();
    TFamilyRunThread* thread = StartThread(run.get(), TFamilyRunThread::Fail);
    EXPECT_TRUE(Core::pumpUntil([&] { return Handler.Finished > 0; }, 5000));
    thread->WaitFor();
    EXPECT_EQ(Handler.Types.back(), retError);
    EXPECT_EQ(run->GetState(), rsError);
    ASSERT_TRUE(thread->GetExceptObj());
    // The thread keeps the exception with which it ended. Its message puts a general line before
    // the text of the cause.
    EXPECT_EQ(Rtl::DescribeException(thread->GetExceptObj()).Message,
              "The run aborted with an error.\r\nthe cycler stopped");
    // Failed before cycling: it may be started again.
    EXPECT_TRUE(run->GetRestartable());
    run->SetRunThread(nullptr);
}

TEST_F(RunEvents, AbortPublishesAbortingWithoutArticle) {
    using namespace DeviceModel::intZDInstrument;
    auto run = NewRun();
    // The returned pointer is not kept, because Abort takes the thread away from the run and it
    // must not be touched afterwards.
    StartThread(run.get(), TFamilyRunThread::WaitForAbort);
    EXPECT_TRUE(run->GetRunning());
    run->Abort();
    // When Abort returns, the run no longer has a thread. The end event is still on its way and
    // arrives while the main loop runs below.
    EXPECT_EQ(run->GetRunThread(), nullptr);
    EXPECT_TRUE(Core::pumpUntil([&] { return Handler.Finished > 0; }, 5000));
    EXPECT_EQ(run->GetState(), rsAborted);
    ASSERT_FALSE(Handler.Types.empty());
    EXPECT_EQ(Handler.Types.back(), retAbort);
    const auto at = std::find(Handler.Types.begin(), Handler.Types.end(), retAborting);
    ASSERT_NE(at, Handler.Types.end());
    // The position in Types is also the position in Data. The aborting event carries nothing, so
    // all its bytes are zero.
    const TEMRunEventData& zero = Handler.Data[at - Handler.Types.begin()];
    for (std::uint8_t b : zero.Bytes) EXPECT_EQ(b, 0);
    // One for the start and one for the abort. The aborting event between them adds none.
    EXPECT_EQ(std::count(Articles.Names.begin(), Articles.Names.end(), "AUT_RUN/ART_RUN"), 2);
    // One article for every event but the aborting one (an abort may come before the run's work reported).
    EXPECT_EQ(Articles.Names.size(), Handler.Types.size() - 1);
}

TEST_F(RunEvents, ARunWithoutDispatcherRefusesToPublish) {
    using namespace DeviceModel::intZDInstrument;
    // Made without NewRun, so it has neither a dispatcher nor a handler.
    auto run = Make<TFamilyRun>();
    EXPECT_EQ(TnTest::MessageOf<ERun>([&] { run->PublishEvent(retMessage, TEMRunEventData()); }),
              "Internal error: the run has no dispatcher to publish its events!");
    // Without a handler an event is dropped.
    run->SetRunDispatcher(Dispatcher.get());
    run->PublishEvent(retMessage, TEMRunEventData());
    EXPECT_TRUE(Handler.Types.empty());
}

TEST_F(RunEvents, AThreadThatNeverStartsTimesOut) {
    auto run = NewRun();
    auto* thread = Rtl::New<TFamilyRunThread>(true, nullptr);
    // The thread is given to the run but not resumed, so its start is not reported and the wait of
    // 30 ms ends with an error.
    thread->SetRun(run.get());
    run->SetRunThread(thread);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { run->WaitForRunThreadStart(30); }), 9056);
    // Giving the thread back must work for one that has not run as well: it is joined and freed
    // here, not at the end of the test.
    run->SetRunThread(nullptr);
}

// A listener that leaves the list while it is told.
struct TLeavingListener : Rtl::TInterfacedObject, DeviceModel::intZDInstrument::IRunFinishedListener {
    TN_CLASS(TLeavingListener, Rtl::TInterfacedObject, DeviceModel::intZDInstrument::IRunFinishedListener)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Points to a counter of the test that both listeners share, so it has to be set before a run
    // can finish.
    int* Calls = nullptr;
    bool Leave = false;
    // Counts the call first and then, if told to, takes itself off the list that is being walked
    // through at that moment.
    void RunFinished(DeviceModel::intZDInstrument::IEMRun* run) override {
        ++*Calls;
        if (Leave) run->RemoveRunFinishedListener(this);
    }
};

TEST_F(RunEvents, FinishRunsEveryStepAndListsTheFailedOnes) {
    using namespace DeviceModel::intZDInstrument;
    // Finish is called directly, without a thread, so the run needs no dispatcher.
    auto run = Make<TFamilyRun>();
    int calls = 0;
    Intf<TLeavingListener> first(Rtl::New<TLeavingListener>()), second(Rtl::New<TLeavingListener>());
    first->Calls = second->Calls = &calls;
    first->Leave = true;
    // The one that leaves is added first. If its removal shifted the list under the walk, the
    // second listener would be passed over and the count would be 1.
    run->AddRunFinishedListener(first.get());
    run->AddRunFinishedListener(second.get());
    run->SetInitialRunState(rsCompleted);
    run->Finish();
    EXPECT_EQ(calls, 2);
    run->Finish();
    // Only the second listener is left: 2 + 1 = 3.
    EXPECT_EQ(calls, 3);

    std::vector<std::string> order;
    // Both hooks fail on purpose. That the second one is still called shows that a failed step
    // does not stop those after it.
    run->SetOnBeforeRunFinish([&](IEMRun*) {
        order.push_back("before");
        throw Rtl::Exception("before failed");
    });
    run->SetOnAfterRunFinish([&](IEMRun*) {
        order.push_back("after");
        throw Rtl::Exception("after failed");
    });
    try {
        run->Finish();
        ADD_FAILURE() << "no exception";
    } catch (const ERun& e) {
        EXPECT_EQ(e.ErrorNo(), 9035);
        // The message lists the texts of the exceptions for the log, while the user message names
        // only the steps that failed. The wording has to match letter for letter, spelling
        // included.
        EXPECT_EQ(e.Message(), "Errors ocurred while finishing the run:\r\n* before failed\r\n* after failed");
        EXPECT_EQ(e.UserMessage(),
                  "Errors ocurred while finishing the run:\r\n* Internal error in DoBeforeFinish\r\n* Internal error in "
                  "DoAfterFinish");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    // A run that never started skips the after-finish step.
    run->SetInitialRunState(rsNotStarted);
    // Forgets the two entries of the first round, so the list shows only what this call runs.
    order.clear();
    EXPECT_EQ(TnTest::MessageOf<ERun>([&] { run->Finish(); }),
              "Errors ocurred while finishing the run:\r\n* before failed");
    EXPECT_EQ(order, (std::vector<std::string>{"before"}));
}

TEST_F(RunEvents, RunSettersChecksAndValidation) {
    using namespace DeviceModel::intZDInstrument;
    auto run = Make<TFamilyRun>();
    run->SetTechnician("Anna");
    // The technician can be set once. A second name is refused and the first one stays.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { run->SetTechnician("Ben"); }), 9048);
    EXPECT_EQ(run->GetTechnician(), "Anna");
    TChanges seen;
    run->AddModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    // The new run is in this state already, so the recorder gets nothing. The list below has
    // "Notes" and "State" from the two calls that changed something.
    run->SetState(rsNotStarted);
    run->SetNotes("n");
    run->SetState(rsActive);
    run->RemoveModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"Notes", "State"}));
    // A run that is active gives 9052; a completed one gives 9053 further down.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { run->ValidateReadyForRun(); }), 9052);
    run->SetStopPoint(rspSeekingSamples);
    // While the run is active even the stop point of seeking samples does not help. Once it is
    // aborted at that point the same check passes, and with a stop point of cycling it fails
    // again.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { run->CheckNotStarted("no"); }), 9139);
    run->SetState(rsAborted);
    EXPECT_NO_THROW(run->CheckNotStarted("no"));
    run->SetStopPoint(rspCycling);
    // The text of the error is the one the caller hands in, so each caller can say what it was
    // about to do.
    EXPECT_EQ(TnTest::MessageOf<ERun>([&] { run->CheckNotStarted("Can't change instrument after the Run has started!"); }),
              "Can't change instrument after the Run has started!");
    run->SetState(rsCompleted);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { run->ValidateReadyForRun(); }), 9053);

    // A protocol without programs, then one without acquisitions.
    auto fresh = Make<TFamilyRun>();
    EXPECT_EQ(TnTest::ErrorNoOf([&] { fresh->ValidateReadyForRun(); }), 9054);
    EXPECT_NE(TnTest::MessageOf<EInvalidRunProtocol>([&] { fresh->ValidateReadyForRun(); })
                  .find("* The run protocol does not contain any programs."),
              std::string::npos);
    Rtl::As<IEMRoot>(fresh->GetProtocol())->ApplyDefault();
    // The default protocol has a program, which is enough when nobody is asked about missing
    // acquisitions.
    EXPECT_NO_THROW(fresh->ValidateReadyForRun());
    // Once a handler is set it is asked whether to go on without acquisitions. Its answer of false
    // cancels the start with the silent abort exception.
    fresh->SetOnContinueWithNoAcqs([](Rtl::TObject*) { return false; });
    EXPECT_THROW(fresh->ValidateReadyForRun(), Rtl::EAbort);
}

TEST_F(RunEvents, SegmentsAreCheckedAgainstTheExtensionsLimits) {
    auto run = Make<TFamilyRun>();
    // Leads from the run to its protocol, from there to the object behind the interface, and to
    // the list that the protocol made. The program is then built by hand, because the test needs
    // exact values in each field.
    auto* list = dynamic_cast<TFamilyRunProgramList*>(
        dynamic_cast<TATRunProtocol*>(Rtl::As<IEMRoot>(run->GetProtocol())->GetObject())->ProgramList());
    ASSERT_NE(list, nullptr);
    Intf<IEMRunProgram> program = list->CreateProgram();
    program->SetAnalysisMode("Quantification");
    Intf<IEMList> segments = ListOf(program->GetSegments().get());
    const struct {
        std::int32_t Target;
        double Slope;
        std::int32_t Target2;
        double StepSize;
        std::int32_t StepDelay;
    } rows[] = {{37, 20, 0, 20, 99}, {30, 20.5, 0, 20.5, 100}, {99, 0, 120, 0, 0}, {100, -1, 0, -0.5, -1}};
    segments->Clear(false, false);
    for (const auto& r : rows) {
        Intf<IATRunSegment> s = Rtl::As<IATRunSegment>(program->CreateSegment());
        // A valid mode for a quantification program, so the mode itself adds no line to the
        // errors.
        s->SetAcquisitionMode(amSingle);
        s->SetTarget(r.Target);
        s->SetSlope(r.Slope);
        s->SetTarget2(r.Target2);
        s->SetStepSize(r.StepSize);
        s->SetStepDelay(r.StepDelay);
        segments->Add(Rtl::As<IEMRoot>(s).get(), false);
    }
    list->Add(Rtl::As<IEMRoot>(program).get(), false);
    Rtl::TOwned<Rtl::TStringList> errors = Rtl::NewOwned<Rtl::TStringList>();
    // The first row lies on the limits and gives no error: a target of 37, a slope and a step size
    // of 20, a delay of 99. The second goes past them with 30, 20.5 and 100. A target of 99 passes
    // and 100 does not; a secondary target of 0 is accepted although 0 would be no valid target.
    EXPECT_FALSE(run->ValidateProtocol(errors.get()));
    EXPECT_EQ(errors->Text(), "* Program 0, Segment 1: 30 is an invalid temperature target.\r\n"
                              "* Program 0, Segment 1: 20.5 is an invalid slope.\r\n"
                              "* Program 0, Segment 1: 20.5 is an invalid step size.\r\n"
                              "* Program 0, Segment 1: 100 is an invalid step delay.\r\n"
                              "* Program 0, Segment 2: 120 is an invalid secondary temperature target.\r\n"
                              "* Program 0, Segment 3: 100 is an invalid temperature target.\r\n"
                              "* Program 0, Segment 3: -1 is an invalid slope.\r\n"
                              "* Program 0, Segment 3: -0.5 is an invalid step size.\r\n"
                              "* Program 0, Segment 3: -1 is an invalid step delay.\r\n");
}

TEST_F(RunEvents, ARunStreamsItsKeysAndReadsBack) {
    using namespace DeviceModel::intZDInstrument;
    auto run = Make<TFamilyRun>();
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    run->SetInstrumentID("ID-0042");
    run->SetNotes("notes");
    run->SetLotNo("L1");
    run->SetTestID("T1");
    run->SetUserColorCompID("U1");
    run->SetColorCompId("C1");
    run->SetTechnician("Anna");
    // The fractions of a quarter and a half are exact in a double, so the values read back can be
    // compared directly.
    run->SetStartTime(46000.25);
    run->SetEndTime(46000.5);
    run->SetStopPoint(rspCycling);
    run->SetInitialRunState(rsCompleted);
    // Four samples and two channels. Both numbers must come back from the stream below.
    Rtl::As<IAcquisitionStore>(run->GetAcquisitionStore())->Initialize(4, 2);
    run->GetTemperatureLog()->Add(1000, 60.5);
    const std::string xml = Xml(run->AsEMRoot());
    for (const char* key : {"AcqStoreClass", "AcquisitionStore", "TemperatureLog"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // A template carries the protocol and the user's texts only.
    const std::string inTemplate = BaseStore::uZDXML::ObjectToXMLString(run->AsEMRoot(), true, true, true, 1);
    // What belongs to one performed run must not travel with a template: its state, its times, its
    // technician and its measurements.
    for (const char* key : {"State", "StartTime", "Technician", "AcquisitionStore", "TemperatureLog", "StopPoint"})
        EXPECT_EQ(inTemplate.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    for (const char* key : {"ColorCompId", "Protocol", "Notes", "LotNo", "TestID", "UserColorCompID"})
        EXPECT_NE(inTemplate.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // The current version of the class. The tests with older streams start from this number and
    // write a smaller one in its place.
    EXPECT_NE(xml.find("class=\"TFamilyRun\" version=\"7\""), std::string::npos);
    for (const char* key : {"State", "StartTime", "EndTime", "InstrumentID", "Technician", "ColorCompId", "Protocol",
                            "Notes", "CompletedProgramNo", "LotNo", "TestID", "UserColorCompID", "StopPoint"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;

    auto back = Make<TFamilyRun>();
    Read(xml, back->AsEMRoot());
    EXPECT_EQ(back->GetState(), rsCompleted);
    EXPECT_DOUBLE_EQ(back->GetStartTime(), 46000.25);
    EXPECT_DOUBLE_EQ(back->GetEndTime(), 46000.5);
    EXPECT_EQ(back->GetInstrumentId(), "ID-0042");
    EXPECT_EQ(back->GetTechnician(), "Anna");
    EXPECT_EQ(back->GetNotes(), "notes");
    EXPECT_EQ(back->GetLotNo(), "L1");
    EXPECT_EQ(back->GetUserColorCompID(), "U1");
    EXPECT_EQ(back->GetColorCompId(), "C1");
    EXPECT_EQ(back->GetStopPoint(), rspCycling);
    // A completed run stored without a completed program reports its last program.
    EXPECT_EQ(back->GetCompletedProgramNo(), 0);
    EXPECT_FALSE(back->GetRestartable());
    EXPECT_EQ(back->GetAcquisitionStore()->GetSampleCount(), 4);
    EXPECT_EQ(back->GetAcquisitionStore()->GetChannelCount(), 2);
    ASSERT_EQ(back->GetTemperatureLog()->GetCount(), 1);
    EXPECT_DOUBLE_EQ(back->GetTemperatureLog()->GetTemperatures(0), 60.5);
}

TEST_F(RunEvents, AutomaticBackupsAlternateBetweenTwoPairs) {
    auto run = Make<TFamilyRun>();
    TnTest::TempFolder temp;
    // Sets the rotation to its start, so the first backup goes to the pair A.
    run->InitBackupIter();
    run->GetTemperatureLog()->Add(10, 40);
    run->PerformAutoBackupTo(temp.File(""));
    EXPECT_TRUE(std::filesystem::exists(temp.File("AutoBackupA.tem")));
    // The first call must write one pair only. The older pair stays untouched while a new one is
    // written, so a complete backup is left if the writing breaks off.
    EXPECT_FALSE(std::filesystem::exists(temp.File("AutoBackupB.tem")));
    run->PerformAutoBackupTo(temp.File(""));
    EXPECT_TRUE(std::filesystem::exists(temp.File("AutoBackupB.tem")));
    run->InitBackupIter();
    const std::string folder = "/data/backup";
    // Each call moves the rotation on, whichever half of the pair is looked at. The three lines
    // therefore see A, B and A again; the first half is the temperature file, the second the
    // acquisition file. The folder is used for its name only.
    EXPECT_EQ(run->NextAutoBackupFiles(folder).first, "/data/backup/AutoBackupA.tem");
    EXPECT_EQ(run->NextAutoBackupFiles(folder).second, "/data/backup/AutoBackupB.acq");
    EXPECT_EQ(run->NextAutoBackupFiles(folder).first, "/data/backup/AutoBackupA.tem");
}

// ---- The instrument report

TEST_F(RunEvents, AnInstrumentReportNeedsItsSourceAndStreamsWhatItHolds) {
    auto report = Make<TExpInstrumentReport>();
    try {
        // No source has been set, so the report has nothing to draw on. The error has an internal
        // text and a different one for the user.
        report->UpdateReport(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceModel::intZDInstrument::EExpInstrRpt& e) {
        EXPECT_EQ(e.ErrorNo(), 9114);
        EXPECT_EQ(e.Message(), "Internal error, SourceExperiment not assigned!");
        EXPECT_EQ(e.UserMessage(), "An error ocurred while exporting System Query Data!");
    }
    TChanges seen;
    report->AddModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    auto source = Make<TFamilyRun>();
    report->SetSourceExperiment(source->AsEMRoot());
    // The same source a second time changes nothing and is not announced, so one name is expected.
    report->SetSourceExperiment(source->AsEMRoot());
    report->RemoveModifiedHandler(TModificationEvent::Bind<&TChanges::Handle>(&seen));
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"SourceExperiment"}));
    // The source is taken away again, so the stream below describes an empty report.
    report->SetSourceExperiment(nullptr);
    // Without an instrument neither log is written; without "CreatedBy" the reader names an unknown user.
    std::string xml = Xml(report->AsEMRoot());
    EXPECT_EQ(xml.find("name=\"OperationLog\""), std::string::npos);
    EXPECT_EQ(xml.find("name=\"ErrorLog\""), std::string::npos);
    // The instrument is written even when there is none, unlike the two logs, and reads back as
    // empty.
    EXPECT_NE(xml.find("name=\"Instrument\""), std::string::npos);
    auto back = Make<TExpInstrumentReport>();
    Read(xml, back->AsEMRoot());
    EXPECT_EQ(back->GetReportCreatedBy(), "Unknown User");
    EXPECT_EQ(back->GetCreatedBy(), "Unknown User");
    EXPECT_FALSE(back->GetInstrument());
}

// The family's experiment: its run is the family's run.
class TFamilyExperiment : public BaseModel::TEMExperiment {
    TN_CLASS(TFamilyExperiment, BaseModel::TEMExperiment)
public:
    // Gives the run as the family's class. The pointer is not counted: it is valid as long as the
    // experiment holds the run.
    TFamilyRun* Run() { return dynamic_cast<TFamilyRun*>(Rtl::As<BaseRuntime::IVodRoot>(GetRun())->GetObject()); }

protected:
    // Called by the base class when it needs its run. The experiment is passed as the owner, which
    // is how the run finds its experiment later.
    Rtl::Intf<BaseModel::IBaseRun> InstantiateRunObject() override {
        return Rtl::As<BaseModel::IBaseRun>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

// Registers the class before the tests start, so that it can be made from its name when a stream
// is read.
const Rtl::TClassRegistrar RegisterExperiment(TFamilyExperiment::StaticClass());

TEST_F(RunEvents, ARunIsStreamedInsideItsExperiment) {
    using namespace DeviceModel::intZDInstrument;
    auto experiment = Make<TFamilyExperiment>();
    // The experiment brings its run with it; the test fills that one and does not put in another.
    TFamilyRun* run = experiment->Run();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetExperiment() != nullptr, true);
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    run->SetNotes("inside");
    run->SetInstrumentID("ID-0042");
    run->SetInitialRunState(rsCompleted);
    Rtl::As<IAcquisitionStore>(run->GetAcquisitionStore())->Initialize(8, 3);
    const std::string xml = Xml(experiment->AsEMRoot());
    EXPECT_NE(xml.find("class=\"TFamilyRun\" version=\"7\""), std::string::npos);

    auto back = Make<TFamilyExperiment>();
    // The run is read as a part of the experiment, with no call of its own. The values below show
    // that its state, its texts and its store all came through on that way.
    Read(xml, back->AsEMRoot());
    TFamilyRun* backRun = back->Run();
    ASSERT_NE(backRun, nullptr);
    EXPECT_EQ(backRun->GetState(), rsCompleted);
    EXPECT_EQ(backRun->GetNotes(), "inside");
    EXPECT_EQ(backRun->GetInstrumentId(), "ID-0042");
    EXPECT_EQ(backRun->GetCompletedProgramNo(), 0);
    EXPECT_EQ(backRun->GetAcquisitionStore()->GetSampleCount(), 8);
    EXPECT_EQ(backRun->GetAcquisitionStore()->GetChannelCount(), 3);
}

} // namespace RunModelTests
namespace RunModelTests {

// A run that counts the conversions of version-2 acquisitions.
class TConvertingRun : public TFamilyRun {
    TN_CLASS(TConvertingRun, TFamilyRun)
public:
    // Counts the calls, so a test can see whether a stream led to a conversion.
    int Converted = 0;
    // Replaces the conversion and does not call it. Streams that would be converted therefore
    // leave the raw acquisitions empty in these tests.
    void ConvertOldAcquistionList() override { ++Converted; }
};

// The run's stream as an older program wrote it: class version `version`, the raw acquisition table in place of
// the compressed store.
std::string OlderRunStream(std::string xml, const std::string& table, int version) {
    // Cuts out a piece from its opening text to the end of the first closing text after it, both
    // included. If the opening text is missing, nothing is changed.
    auto erase = [&xml](const std::string& start, const std::string& end) {
        const std::size_t at = xml.find(start);
        if (at != std::string::npos) xml.erase(at, xml.find(end, at) + end.size() - at);
    };
    erase("<prop name=\"AcqStoreClass\">", "</prop>");
    erase("<prop name=\"AcquisitionStore\">", "</prop>");
    // The table was streamed alone, so it is the root object there. Its inner part, between this
    // head and the last closing tag, is what the run's stream needs.
    const std::string head = "<obj name=\"root\" class=\"AcquisitionTable\" version=\"1\">";
    const std::size_t from = table.find(head) + head.size();
    const std::string body = table.substr(from, table.rfind("</obj>") - from);
    // The table goes in under its property name, directly before the temperature log, as a child
    // of the run and no longer as a root.
    xml.insert(xml.find("<obj name=\"TemperatureLog\""),
               "<obj name=\"AcquisitionTable\" class=\"AcquisitionTable\" version=\"1\">" + body + "</obj>");
    const std::string v7 = "class=\"TConvertingRun\" version=\"7\"";
    // The search text names this class with version 7, so versions of other classes in the stream
    // stay as they are.
    xml.replace(xml.find(v7), v7.size(), "class=\"TConvertingRun\" version=\"" + std::to_string(version) + "\"");
    return xml;
}

TEST_F(RunEvents, OlderStreamsCarryRawAcquisitionsOrConvertThem) {
    auto run = Make<TConvertingRun>();
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    run->SetNotes("older notes");
    run->SetInitialRunState(rsCompleted);
    run->GetTemperatureLog()->Add(1000, 61.5);
    // The raw table belongs to the run. What is written to it here is not part of today's stream,
    // so the test streams it separately.
    Intf<IRWAcquisitionTable> table = run->GetRawAcquisitionObject()->GetTable();
    EXPECT_EQ(table->GetGrowthFactor(), 2);
    // The channel count is set before writing begins and the items are filled only between the
    // start and the stop of writing.
    table->SetChannelCount(2);
    table->StartWriting();
    table->SetCount(3);
    for (int i = 0; i < 3; ++i) {
        // Sample numbers start at 1 while items start at 0. Only channel 1 gets a value, 100.5,
        // 101.5 and 102.5, so a mixed-up item or channel would show.
        table->GetItems(i)->SampleNo = i + 1;
        table->GetItems(i)->CycleNo = 7;
        table->GetItems(i)->SetRawFluor(1, 100.5 + i);
    }
    table->StopWriting();
    const std::string tableXml = Xml(run->GetRawAcquisitionObject().get());
    const std::string xml = Xml(run->AsEMRoot());
    // Today's stream keeps the acquisitions in the compressed store only.
    EXPECT_EQ(xml.find("name=\"AcquisitionTable\""), std::string::npos);

    // Versions 6 and 3 read the three raw items. Version 2 calls the conversion instead and reads
    // no temperature log. Version 1 reads neither items nor notes and converts nothing.
    const struct {
        int Version;
        std::int32_t RawCount;
        int Converted;
        std::int32_t Temperatures;
        const char* Notes;
    } rows[] = {{6, 3, 0, 1, "older notes"}, {3, 3, 0, 1, "older notes"}, {2, 0, 1, 0, "older notes"}, {1, 0, 0, 0, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Version);
        auto back = Make<TConvertingRun>();
        // Each round starts from the same two texts and a new run, so nothing is left over from
        // the version before.
        Read(OlderRunStream(xml, tableXml, row.Version), back->AsEMRoot());
        EXPECT_EQ(back->Converted, row.Converted);
        EXPECT_EQ(back->GetNotes(), row.Notes);
        EXPECT_EQ(back->GetTemperatureLog()->GetCount(), row.Temperatures);
        Intf<IAcquisitionTable> raw = back->GetRawAcquisitions();
        // The table is there even when nothing was read into it; only its count is 0.
        ASSERT_TRUE(raw);
        ASSERT_EQ(raw->GetCount(), row.RawCount);
        for (std::int32_t i = 0; i < row.RawCount; ++i) {
            EXPECT_EQ(raw->GetItems(i)->SampleNo, i + 1);
            EXPECT_EQ(raw->GetItems(i)->CycleNo, 7);
            EXPECT_DOUBLE_EQ(raw->GetItems(i)->GetRawFluor(1), 100.5 + i);
        }
        // The state is read in each of the four versions.
        EXPECT_EQ(back->GetState(), rsCompleted);
    }
    // Cleared deeply, the run forgets its raw acquisitions.
    run->Clear(false, true);
    EXPECT_EQ(run->GetRawAcquisitions()->GetCount(), 0);
}

TEST_F(RunEvents, AStartedRunsDuplicatedDetectionFormatsAreRepairedWhenLoaded) {
    // Builds a stream of a run in the given state whose format list holds two formats of the same
    // name, one with two channels and one with three.
    auto make = [this](TEMRunState state) {
        auto run = Make<TFamilyRun>();
        Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
        Intf<IEMRunProgramList> programs = Rtl::As<IEMRunProgramList>(run->GetProtocol()->GetPrograms());
        Intf<IDetectionFormatList> formats = programs->GetDetectionFormats();
        formats->AddLegacyFormat("Filters", 2);
        // Added under another name and renamed afterwards, which puts the duplicate into the list.
        Rtl::As<IEMNamedObject>(formats->AddLegacyFormat("Other", 3))->SetName("Filters");
        formats->SetDefaultFormatName("Filters");
        // The store has two channels. This is what tells the repair later which of the two formats
        // the run was measured with.
        Rtl::As<IAcquisitionStore>(run->GetAcquisitionStore())->Initialize(4, 2);
        run->SetInitialRunState(state);
        return Xml(run->AsEMRoot());
    };
    auto formatsOf = [](TFamilyRun* run) {
        Intf<IEMRunProgramList> programs = Rtl::As<IEMRunProgramList>(run->GetProtocol()->GetPrograms());
        Intf<IDetectionFormatList> formats = programs->GetDetectionFormats();
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < ListOf(formats.get())->GetCount(); ++i) {
            Intf<IDetectionFormat> f = formats->GetFormatItems(i);
            // The name with the number of active channels, for example "Filters/2", since the name
            // alone cannot tell the duplicates apart.
            names.push_back(f->GetName() + "/" + std::to_string(Rtl::As<IChannelList>(f)->GetActiveCount()));
        }
        return names;
    };
    // Started before the first stream is read, because the check on the run that has not started
    // is that a message is absent.
    TnTest::TTraceCapture trace;
    auto notStarted = Make<TFamilyRun>();
    Read(make(rsNotStarted), notStarted->AsEMRoot());
    // With no measurement there is nothing to decide by, so both formats stay as they were
    // written.
    EXPECT_EQ(formatsOf(notStarted.get()), (std::vector<std::string>{"Filters/2", "Filters/3"}));
    EXPECT_FALSE(trace.Has("Clean detection formats"));

    auto completed = Make<TFamilyRun>();
    Read(make(rsCompleted), completed->AsEMRoot());
    // Picks the four named messages out of the trace in the order they appeared: the repair
    // begins, turns to the store, and then names the format it cleans.
    EXPECT_EQ(trace.Of({"Clean detection formats to prevent duplication.", "Attempting repair - using AcquisitionStore",
                        "Cleaning Detection Formats: Filters", "Cleaning Detection Formats: Invalid Detection Format - Filters"}),
              (std::vector<std::string>{"Clean detection formats to prevent duplication.",
                                        "Attempting repair - using AcquisitionStore", "Cleaning Detection Formats: Filters",
                                        "Cleaning Detection Formats: Invalid Detection Format - Filters"}));
    // The format with two channels stays, in agreement with the store of two channels; the one
    // with three is gone.
    EXPECT_EQ(formatsOf(completed.get()), (std::vector<std::string>{"Filters/2"}));
}

TEST_F(RunEvents, AnActiveRunsProgramListTrimsItsFormatsOnAStateChange) {
    auto run = Make<TFamilyRun>();
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    Intf<IEMRunProgramList> programs = Rtl::As<IEMRunProgramList>(run->GetProtocol()->GetPrograms());
    Intf<IDetectionFormatList> formats = programs->GetDetectionFormats();
    formats->AddLegacyFormat("Two", 2);
    formats->AddLegacyFormat("Three", 3);
    // The default is the second format, so the test can tell keeping the default from keeping the
    // first.
    formats->SetDefaultFormatName("Three");
    Intf<IEMRoot> list = Rtl::As<IEMRoot>(programs);
    // Not active: nothing is trimmed.
    list->Modified(list.get(), "State", mtUpdate);
    EXPECT_EQ(ListOf(formats.get())->GetCount(), 2);
    run->SetInitialRunState(rsActive);
    list->Modified(list.get(), "ChannelCount", mtUpdate);
    // Making the run active does not trim by itself, and neither does a notification under another
    // name. It takes both: an active run and a change of "State".
    EXPECT_EQ(ListOf(formats.get())->GetCount(), 2);
    list->Modified(list.get(), "State", mtUpdate);
    ASSERT_EQ(ListOf(formats.get())->GetCount(), 1);
    EXPECT_EQ(formats->GetFormatItems(0)->GetName(), "Three");
    // The channel count of the list follows the format that is left, which has three.
    EXPECT_EQ(programs->GetChannelCount(), 3);
}

TEST_F(RunEvents, ANewInstrumentMustBeSavedBeforeTheRun) {
    auto run = Make<TFamilyRun>();
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&TPlainInstrument::StaticClass(), nullptr, "New");
    run->SetInstrument(Rtl::As<DeviceModel::intZDInstrument::IEMInstrument>(made).get());
    int asked = 0;
    // Refused by the handler: the start is cancelled silently.
    run->SetOnSaveRunInstrument([&](Rtl::TObject*) { return ++asked, false; });
    // The abort exception carries no text, so nothing is shown to the user who has just refused.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAbort>([&] { run->SaveSelectedInstrument(); }), "");
    // Accepted, but nothing saved it.
    run->SetOnSaveRunInstrument([&](Rtl::TObject*) { return ++asked, true; });
    // The handler's yes is not taken at its word: the instrument is looked at again and is still
    // not saved, which is an error with a number of its own.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { run->SaveSelectedInstrument(); }), 9039);
    EXPECT_EQ(asked, 2);
    run->SetInstrument(nullptr);
}

TEST_F(RunEvents, TemplatesPoliciesConsistencyAndTheSummary) {
    using namespace DeviceModel::intZDInstrument;
    auto run = Make<TFamilyRun>();
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    auto other = Make<TFamilyRun>();
    Rtl::As<IEMRoot>(other->GetProtocol())->ApplyDefault();
    Intf<BaseModel::IEMTemplate> tpl = Rtl::As<BaseModel::IEMTemplate>(intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, ""));
    // The template takes what the source holds at this moment. Changes made to the source later
    // need a new template.
    tpl->ExtractFrom(other->AsEMRoot(), "a run");
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    EXPECT_TRUE(run->CanApplyTemplate(tpl.get(), reasons.get())) << reasons->Text();
    // A template of something else.
    Intf<BaseModel::IEMTemplate> notRun = Rtl::As<BaseModel::IEMTemplate>(intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, ""));
    notRun->ExtractFrom(Rtl::As<IEMRoot>(other->GetProtocol()).get(), "a protocol");
    reasons->Clear();
    // The reasons list is filled by the refusal. It is cleared before each question, so a reason
    // belongs to the question just asked.
    EXPECT_FALSE(run->CanApplyTemplate(notRun.get(), reasons.get()));
    ASSERT_EQ(reasons->Count(), 1);
    EXPECT_EQ(reasons->Strings(0), "Template is not a run template.");
    // A started run refuses, and so do its protocol and program list.
    run->SetState(rsActive);
    reasons->Clear();
    EXPECT_FALSE(run->CanApplyTemplate(tpl.get(), reasons.get()));
    // The refusal adds an empty line after its text. The texts the protocol and the list give are
    // the same words without the full stop.
    EXPECT_EQ(reasons->Strings(0), "Can't apply templates to runs that have been started.");
    EXPECT_EQ(reasons->Strings(1), "");
    EXPECT_EQ(Rtl::As<IEMPersistent>(run->GetProtocol())->GetTemplateDisabler(), "Can't apply templates to runs that have been started");
    EXPECT_EQ(ListOf(run->GetProtocol()->GetPrograms().get())->GetTemplateDisabler(),
              "Can't apply templates to runs that have been started");
    run->SetState(rsNotStarted);
    // The answer follows the current state of the run: with the run set back, the empty text says
    // that templates are allowed again.
    EXPECT_EQ(Rtl::As<IEMPersistent>(run->GetProtocol())->GetTemplateDisabler(), "");

    // The program lists compare their default formats' filters: a wavelength the own format does not offer is
    // refused.
    auto formatsOf = [](TFamilyRun* r) {
        return Rtl::As<IEMRunProgramList>(r->GetProtocol()->GetPrograms())->GetDetectionFormats();
    };
    formatsOf(run.get())->AddLegacyFormat("Filters", 2);
    formatsOf(run.get())->SetDefaultFormatName("Filters");
    formatsOf(other.get())->AddLegacyFormat("Filters", 2);
    formatsOf(other.get())->SetDefaultFormatName("Filters");
    // Extracted after both runs were given the same filters, which is why this one fits while the
    // one made after the next change does not.
    Intf<BaseModel::IEMTemplate> same = Rtl::As<BaseModel::IEMTemplate>(intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, ""));
    same->ExtractFrom(other->AsEMRoot(), "a run");
    reasons->Clear();
    EXPECT_TRUE(run->CanApplyTemplate(same.get(), reasons.get())) << reasons->Text();
    // Changes one channel of the other run to a wavelength that the own format does not have. A
    // new template is then extracted to carry it.
    Rtl::As<IChannelList>(formatsOf(other.get())->GetDefaultFormat())->GetChannelItems(1)->SetEmissionWL(999);
    Intf<BaseModel::IEMTemplate> foreign = Rtl::As<BaseModel::IEMTemplate>(intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, ""));
    foreign->ExtractFrom(other->AsEMRoot(), "a run");
    reasons->Clear();
    EXPECT_FALSE(run->CanApplyTemplate(foreign.get(), reasons.get()));
    // The text must begin with this line; what follows it may say more.
    EXPECT_EQ(reasons->Text().find("Template's filter combinations do not match."), 0u) << reasons->Text();
    reasons->Clear();
    EXPECT_FALSE(Rtl::As<IEMRoot>(run->GetProtocol())->CanApplyTemplate(notRun.get() ? foreign.get() : nullptr, reasons.get()));
    EXPECT_EQ(reasons->Strings(0), "Template is not a run template.");

    // Policies: anything but a run passes; a run's program list judges a policy run when it can.
    EXPECT_TRUE(run->IsValidPolicy(nullptr));
    EXPECT_TRUE(run->IsValidPolicy(Rtl::As<IEMRoot>(other->GetProtocol()).get()));
    // The family's list keeps the last policy it was asked about and answers as told, which makes
    // visible whether and with what it was called.
    auto* judge = dynamic_cast<TFamilyRunProgramList*>(ListOf(run->GetProtocol()->GetPrograms().get())->GetObject());
    ASSERT_NE(judge, nullptr);
    EXPECT_TRUE(run->IsValidPolicy(other->AsEMRoot()));
    ASSERT_NE(judge->LastPolicy, nullptr);
    // The list is given the program list of the policy run and not the run itself.
    EXPECT_EQ(Rtl::As<IEMRoot>(Intf<IInterface>(judge->LastPolicy))->GetObject(),
              ListOf(other->GetProtocol()->GetPrograms().get())->GetObject());
    judge->AcceptPolicies = false;
    EXPECT_FALSE(run->IsValidPolicy(other->AsEMRoot()));
    // A protocol is not a run, so the list is not asked and its refusal has no effect.
    EXPECT_TRUE(run->IsValidPolicy(Rtl::As<IEMRoot>(other->GetProtocol()).get()));

    // Consistency: the protocol is checked while the run is not completed.
    auto empty = Make<TFamilyRun>();
    reasons->Clear();
    EXPECT_FALSE(empty->ValidateConsistency(reasons.get()));
    EXPECT_EQ(reasons->Strings(0), "* The run protocol does not contain any programs.");
    // The same empty protocol that was refused a moment ago passes once the run is completed.
    empty->SetInitialRunState(rsCompleted);
    reasons->Clear();
    EXPECT_TRUE(empty->ValidateConsistency(reasons.get()));
    EXPECT_EQ(reasons->Count(), 0);

    // The summary: the run's values and its protocol, with the store and the temperature log only at high verbosity.
    run->SetInstrumentID("ID-0042");
    run->SetNotes("the notes");
    run->SetInitialRunState(rsCompleted);
    Intf<BaseModel::TXMLSummaryGenerator> generator(Rtl::New<BaseModel::TXMLSummaryGenerator>());
    // Hands the run to the generator as the source of the summary, at the verbosity asked for, so
    // that both texts come from the same run in the same state.
    auto summary = [&](BaseStore::TSummaryVerbosity v) {
        return generator->GenerateSummary(v, static_cast<BaseStore::ISummarySource*>(run->AsEMRoot()->GetObject() ? dynamic_cast<TEMRun*>(run.get()) : nullptr));
    };
    const std::string low = summary(BaseStore::svLow), high = summary(BaseStore::svHigh);
    for (const std::string& text : {low, high}) {
        EXPECT_NE(text.find("<run"), std::string::npos) << text;
        EXPECT_NE(text.find("rsCompleted"), std::string::npos) << text;
        EXPECT_NE(text.find("ID-0042"), std::string::npos) << text;
        EXPECT_NE(text.find("the notes"), std::string::npos) << text;
        EXPECT_NE(text.find("<obj name=\"Protocol\""), std::string::npos) << text;
        EXPECT_NE(text.find("<obj name=\"Programs\""), std::string::npos) << text;
    }
    // The protocol in its stream form, down to the default detection format that stored-experiment checks read.
    EXPECT_NE(low.find("<obj name=\"DetectionFormats\""), std::string::npos) << low;
    EXPECT_NE(low.find("<prop name=\"DefFormatName\">Filters</prop>"), std::string::npos) << low;
    // The temperature log tells the two levels apart: it is missing at low verbosity and present
    // at high, which also makes that text the longer one.
    EXPECT_EQ(low.find("TempLog"), std::string::npos) << low;
    EXPECT_NE(high.find("TempLog"), std::string::npos) << high;
    EXPECT_GT(high.size(), low.size());
}

} // namespace RunModelTests

namespace RunModelTests {

// A program list of a family whose model extension offers detection formats.
class TExtendedProgramList : public TFamilyRunProgramList {
    TN_CLASS(TExtendedProgramList, TFamilyRunProgramList)
public:
    Intf<IExpModelExtension> Extension;
    // The list asks this method for its family. A test sets the member before the list is
    // initialised; left empty, the list has no family.
    Intf<IExpModelExtension> GetModelExtension() override { return Extension; }
};

TEST_F(RunProtocol, NewProtocolsTakeTheFamilysActiveDetectionFormats) {
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&TDTFormatContainer::StaticClass(), nullptr, "");
    Intf<ZDTFormatContainer> container = Rtl::As<ZDTFormatContainer>(made);
    container->GetDetectionFormats()->SetDetectionFormatClassName("DetectionFormat");
    container->GetDetectionFormats()->AddLegacyFormat("Two", 2);
    // An inactive format between two active ones, so that leaving it out shows in the result
    // below.
    container->GetDetectionFormats()->AddLegacyFormat("Off", 1)->SetActive(false);
    container->GetDetectionFormats()->AddLegacyFormat("Three", 3);
    Intf<TExpModelExtension> extension(Rtl::New<TExpModelExtension>());
    extension->SetDTFormatContainer(made.get());

    auto list = Make<TExtendedProgramList>();
    list->Extension = Intf<IExpModelExtension>(static_cast<IExpModelExtension*>(extension.get()));
    // The step in which a new list takes over the formats. The extension has to be set before it.
    list->InitializeNew(nullptr);
    Intf<IDetectionFormatList> formats = list->GetDetectionFormats();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < ListOf(formats.get())->GetCount(); ++i) names.push_back(formats->GetFormatItems(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Two", "Three"}));
    // Without a default named by the family, the first active format becomes the default.
    ASSERT_TRUE(formats->GetDefaultFormat());
    EXPECT_EQ(formats->GetDefaultFormat()->GetName(), "Two");
    // The channel count goes with the default format "Two", not with the larger "Three".
    EXPECT_EQ(list->GetChannelCount(), 2);
    // The family's formats are copies: the container keeps its own three.
    EXPECT_EQ(ListOf(container->GetDetectionFormats().get())->GetCount(), 3);
    // New programs allow continuous acquisition in quantification only when the family's configuration says so, or
    // when there is no family.
    Intf<IEMRunProgram> program = list->CreateProgram();
    list->InitNewObject(Rtl::As<IEMRoot>(program).get());
    // The extension of this test has no configuration that would allow it, so the answer is no.
    EXPECT_FALSE(program->GetUseContinuousInQuants());
    auto plain = Make<TFamilyRunProgramList>();
    Intf<IEMRunProgram> other = plain->CreateProgram();
    // Set to false first, so that the true below can only come from the initialisation.
    other->SetUseContinuousInQuants(false);
    plain->InitNewObject(Rtl::As<IEMRoot>(other).get());
    EXPECT_TRUE(other->GetUseContinuousInQuants());
}

} // namespace RunModelTests

// ---- The controller-driven run of a small cycler family: its run thread drives a cycling activity through the
// instrument's controller against a virtual device, and publishes the temperatures and acquisitions the device
// reports as run events.
namespace RunModelTests::CyclerFamily {

using namespace DeviceModel::intXRL;
using DeviceModel::impDeviceLanguages::IGPPacket;

// The packet types of the small protocol between the controller and the device. The first two go
// to the device; the temperature, the acquisition, the program end and the connect answer come
// back from it.
enum : std::uint8_t { cpConnect = 1, cpRun = 2, cpTemperature = 20, cpAcquisition = 21, cpProgramEnded = 30,
                      cpConnected = 101 };

// Used for the commands on the controller's side; the device sends its packets through the sending
// method of its language.
Intf<IGPPacket> CyclerPacket(std::uint8_t type, const std::string& data = {}) {
    Intf<IGPPacket> packet(Rtl::New<DeviceModel::impDeviceLanguages::TGPPacketObj>());
    packet->SetPacketType(type);
    packet->SetDataAsString(data);
    return packet;
}

// The cycler: answers the connect; a run reports three temperatures and three acquisitions, then its end.
class TCyclerLanguage : public DeviceModel::impDeviceLanguages::TGPLanguage {
    TN_CLASS(TCyclerLanguage, DeviceModel::impDeviceLanguages::TGPLanguage)
public:
    // Runs on the side of the device. A connect is answered with the serial number, and for any
    // packet other than a run command nothing else happens.
    void ProcessReceivedPacket(DeviceModel::intVirtualDevice::IVirtualDevice* aDevice,
                               const DeviceModel::impDeviceLanguages::TGPPacket& aPacket) override {
        auto gateway = aDevice->GetGateway();
        const auto send = [&](std::uint8_t type, const std::string& text) { SendPacket(gateway.get(), type, text, 1); };
        if (aPacket.PacketType == cpConnect) send(cpConnected, "SN-9");
        if (aPacket.PacketType != cpRun) return;
        // Sends the pairs "0;60" and "100", "10;61" and "101", "20;62" and "102". Time and
        // temperature share a packet, separated by a semicolon, and the controller takes them
        // apart in the same way.
        for (int i = 0; i < 3; ++i) {
            send(cpTemperature, std::to_string(10 * i) + ";" + std::to_string(60 + i));
            send(cpAcquisition, std::to_string(100 + i));
        }
        // Has to be the last packet, because it makes the controller end the cycling activity.
        send(cpProgramEnded, "0");
    }
};

class TCyclerController : public DeviceModel::impXRL::TController {
    TN_CLASS(TCyclerController, DeviceModel::impXRL::TController)
protected:
    Intf<IPacketTransmitter> CreateTransmitter() override {
        Intf<IPacketTransmitter> t(Rtl::New<DeviceModel::impPortTransmitter::TGPPortTransmitter>());
        // The time in milliseconds that a wait for a packet may take before it is given up.
        t->SetReadTimeout(2000);
        return t;
    }
    void DoConnect() override {
        // The command goes out first and the answer is awaited here. No answer, or one of another
        // packet kind, ends the connect with an error; otherwise the text of the answer becomes
        // the id of the controller.
        SendPacket(CyclerPacket(cpConnect).get());
        bool timedOut = false;
        auto answer = Rtl::Supports<IGPPacket>(GetTransmitter()->WaitForPacket(timedOut));
        if (timedOut || !answer) throw EController("The cycler did not answer the connect.");
        GetControllerInfo()->SetControllerID(answer->GetDataAsString());
    }
    void DoHandleMessage(DeviceModel::intDataPacket::IDataPacket* aPacket) override {
        auto packet = Rtl::Supports<IGPPacket>(aPacket);
        const std::string data = packet->GetDataAsString();
        auto* cycling = dynamic_cast<DeviceModel::impThermoCycler::TTCCyclingActivity*>(GetCurrentActivity().get());
        // A packet is of use only to a cycling activity. Without one it is dropped, so the
        // activity has to be made the current one before the run command goes out.
        if (!cycling) return;
        switch (packet->GetPacketType()) {
        case cpTemperature: {
            TTempRec rec;
            // From "10;61" the part before the semicolon gives a time of 10 and the part after it
            // a temperature of 61.
            rec.AccumulatedTime = std::stoi(data.substr(0, data.find(';')));
            rec.Temperature = std::stod(data.substr(data.find(';') + 1));
            cycling->HandleTemperature(static_cast<IController*>(this), rec);
            break;
        }
        case cpAcquisition: {
            TDataAcqRec rec;
            // One value for each acquisition; the run thread reads the first one.
            rec.Values = {std::stod(data)};
            cycling->HandleAcquisition(static_cast<IController*>(this), rec);
            break;
        }
        // Ends the waiting of the activity, so that Execute returns to the run thread.
        case cpProgramEnded: cycling->SetDone(true); break;
        default: break;
        }
    }
};

class TCyclerCycling : public DeviceModel::impThermoCycler::TTCCyclingActivity {
    TN_CLASS(TCyclerCycling, DeviceModel::impThermoCycler::TTCCyclingActivity)
public:
    using DeviceModel::impThermoCycler::TTCCyclingActivity::TTCCyclingActivity;

protected:
    // The only thing this cycler needs to begin is the run command; the programs are not sent to
    // it.
    void SendStartupCmds() override { GetController()->SendPacket(CyclerPacket(cpRun).get()); }
};

// The instrument's controller talks to the virtual device named "RunCycler" through a virtual device port.
class TCyclerInstrument : public DeviceModel::impZDInstrument::TXRLInstrument {
    TN_CLASS(TCyclerInstrument, DeviceModel::impZDInstrument::TXRLInstrument)
protected:
    // Puts together the controller and its port. The connection itself is made later, when the
    // test calls Connect.
    Intf<IController> InstantiateController() override {
        Intf<IController> controller(Rtl::New<TCyclerController>());
        Intf<DeviceModel::intAnyPort::IStreamingPort> port(
            Rtl::New<DeviceModel::impVirtualDevice::TVirtualDevicePort>("RunCyclerPort"));
        // The name must be the one under which the test registers its device; that is how the port
        // finds it.
        port->SetConfig("DeviceName=RunCycler");
        controller->SetIOPort(port.get());
        return controller;
    }
};

// The family's run thread: cycles through the instrument's controller and publishes what the cycler reports, the
// acquisitions numbered in the order they arrived.
class TCyclerRunThread : public DeviceModel::impZDInstrumentActivity::TRunActivityThread {
    TN_CLASS(TCyclerRunThread, DeviceModel::impZDInstrumentActivity::TRunActivityThread)
public:
    using TRunActivityThread::TRunActivityThread;
    // Filled while the run is going on and read by the test only after the run has finished.
    std::vector<double> Values;

    void Temperature(IControllerActivity*, std::int32_t time, std::int32_t, double temperature) {
        DeviceModel::intZDInstrument::TEMRunEventData data;
        // The time at byte 0 and the temperature at byte 8, both as doubles: the layout that the
        // run event handler reads.
        data.Set(0, double(time));
        data.Set(8, temperature);
        PublishEvent(DeviceModel::intZDInstrument::retAcquisition, data);
    }
    void Acquisition(Rtl::IInterface*, const TDataAcqRec& rec) {
        // Stored before the event is published, so the size less one is the index of this value: 0
        // for the first, then 1 and 2.
        Values.push_back(rec.Values.at(0));
        DeviceModel::intZDInstrument::TEMRunEventData data;
        data.Set(0, std::int32_t(Values.size() - 1));
        PublishEvent(DeviceModel::intZDInstrument::retSampleAcquisition, data);
    }

protected:
    // The body of the run. It returns true when the cycling came to its end and false when it was
    // aborted.
    bool PerformRun() override {
        Intf<IController> controller = Rtl::As<DeviceModel::intZDInstrument::IXRLInstrument>(
                                           Intf<IInterface>(static_cast<IInterface*>(GetInstrument())))
                                           ->GetController();
        Intf<ITCCyclingActivity> cycling(Rtl::New<TCyclerCycling>(controller.get()));
        Intf<IProgramsList> programs(Rtl::New<DeviceModel::impThermoCycler::TProgramsList>());
        cycling->SetPrograms(programs.get());
        // Both handlers are bound to this thread object, which stays alive while the activity
        // runs, because the activity is executed from here.
        cycling->SetOnTemperature(TTimeTemperatureMethod::Bind<&TCyclerRunThread::Temperature>(this));
        cycling->SetOnAcquisition(TAcquisitionMethod::Bind<&TCyclerRunThread::Acquisition>(this));
        auto* own = dynamic_cast<DeviceModel::impXRL::TController*>(controller.get());
        // Must come before Execute. The controller hands packets only to its current activity, and
        // the device answers as soon as it gets the run command.
        own->SetCurrentActivity(cycling.get());
        cycling->Execute(nullptr);
        // The controller must not keep pointing to an activity that ends with this method.
        own->SetCurrentActivity(nullptr);
        return !cycling->GetAborted();
    }
};

} // namespace RunModelTests::CyclerFamily

namespace RunModelTests {

TEST_F(RunEvents, AControllerDrivenRunCyclesAgainstAVirtualDeviceAndPublishesAcquisitions) {
    using namespace DeviceModel::intZDInstrument;
    using namespace CyclerFamily;
    Intf<DeviceModel::intVirtualDevice::IVirtualDevice> device(
        Rtl::New<DeviceModel::impVirtualDevice::TVirtualDevice>("RunCycler"));
    device->SetLanguage(&TCyclerLanguage::StaticClass());
    device->SetWorkRate(1000);
    // Registered before the controller connects, because the port looks the device up by this
    // name.
    DeviceModel::intVirtualDevice::AddKnownVirtualDevice("RunCycler", device.get());
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&TCyclerInstrument::StaticClass(), nullptr, "Cycler");
    Intf<IXRLInstrument> instrument = Rtl::As<IXRLInstrument>(made);
    Intf<IController> controller = instrument->GetController();
    Intf<IHostEnv> host(Rtl::New<DeviceModel::impXRL::THostEnv>());
    // The handshake: the connect packet goes to the device, and its answer gives the id checked
    // below.
    controller->Connect(host.get(), false, false);
    ASSERT_EQ(controller->GetState(), csConnected);
    EXPECT_EQ(controller->GetControllerInfo()->GetControllerID(), "SN-9");

    auto run = NewRun();
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    // The start road leaves a controller-driven instrument's run to the family: no run thread is made.
    run->SetInstrument(instrument.get());
    run->DoRun();
    EXPECT_EQ(run->GetRunThread(), nullptr);
    // The run thread gets the instrument directly when it is made, so the run itself no longer
    // needs it.
    run->SetInstrument(nullptr);

    auto* thread = Rtl::New<TCyclerRunThread>(true, static_cast<IEMInstrument*>(instrument.get()));
    // The same steps as in StartThread, written out because that helper makes a thread of the
    // family's other class.
    thread->SetRun(run.get());
    thread->SetDispatcher(Dispatcher.get());
    run->SetRunThread(thread);
    thread->Resume();
    run->WaitForRunThreadStart(5000);
    ASSERT_TRUE(Core::pumpUntil([&] { return Handler.Finished > 0; }, 10000));
    EXPECT_TRUE(Handler.FinishErrors.empty());
    EXPECT_EQ(run->GetState(), rsCompleted);
    // The values as the device sent them. The events carry only their indexes 0, 1 and 2.
    EXPECT_EQ(thread->Values, (std::vector<double>{100, 101, 102}));
    // In the order the cycler reported them, on the main thread, then the end.
    EXPECT_EQ(Handler.Types, (std::vector<TEMRunEventType>{retStart, retAcquisition, retSampleAcquisition, retAcquisition,
                                                           retSampleAcquisition, retAcquisition, retSampleAcquisition,
                                                           retComplete}));
    EXPECT_TRUE(std::all_of(Handler.OnMain.begin(), Handler.OnMain.end(), [](bool b) { return b; }));
    // Temperatures and indexes alternate, as the articles came in: 60 with index 0, 61 with index
    // 1, 62 with index 2.
    EXPECT_EQ(Articles.Values, (std::vector<double>{60, 0, 61, 1, 62, 2}));
    // The thread is joined and freed first, since it uses the instrument's controller. Then the
    // controller is disconnected and gives up its port, and the device is taken off the list last,
    // so that no other test finds it.
    run->SetRunThread(nullptr);
    controller->Disconnect();
    controller->SetIOPort(nullptr);
    DeviceModel::intVirtualDevice::RemoveKnownVirtualDevice("RunCycler");
}

} // namespace RunModelTests
