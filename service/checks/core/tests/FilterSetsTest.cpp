// The checks' filter set: filters as the detection controller describes them, the search by wavelength, the
// filter set's name from VKTFilterTypes.xml, and the default flat-field parameters of both generations.
#include "service/checks/core/CheckFiles.h"
#include "service/checks/core/FlatFieldParameter.h"
#include "service/checks/core/VktFilters.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/CtrlDetectionControlCmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

namespace {

using namespace CheckCore;
using CommandWorkbench::TExeRunRespRec;
using CommandWorkbench::TTableResp;

// The controller's reply to GetEXFilterParameter (1787) or GetEMFilterParameter (1788) with these value lines.
std::unique_ptr<TTableResp> Reply(int cmdNr, const std::string& lines) {
    // The record's fields are result, sequence number, component and command number, so the reply
    // is a successful one from component 3, the component the check sends 1787 and 1788 to. The
    // result is a plain TPersistent, and its real class depends on the command number.
    Rtl::TPersistent* r = CommandWorkbench::CtrlDetectionControlCmd::CreateCtrlDetectionControlRespCmd(
        TExeRunRespRec{0, 1, 3, cmdNr}, lines);
    // A reply that is not a table response casts to null, which is why the tests assert on the
    // pointer before they dereference it.
    return std::unique_ptr<TTableResp>(dynamic_cast<TTableResp*>(r));
}

TEST(VktFilters, EveryValueIsUnknownAfterConstruction) {
    TVktExFilter ex;
    TVktEmFilter em;
    EXPECT_EQ("excitation", ex.Name());
    EXPECT_EQ("emission", em.Name());
    // Both pointers are cast to the base class because the braced list needs one element type. The
    // loop then checks the values that excitation and emission filters share.
    for (const TVktFilter* f : {static_cast<const TVktFilter*>(&ex), static_cast<const TVktFilter*>(&em)}) {
        EXPECT_EQ(6, f->FlatFieldParamCount());
        EXPECT_EQ(-1, f->Position());
        EXPECT_EQ(-1, f->BandWidth());
        EXPECT_EQ(-1, f->FilterType());
        EXPECT_EQ(-1, f->Date());
        EXPECT_EQ(-1, f->WaveLength());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(-1, f->GetFlatFieldParam(i));
        // Flat-field parameters are numbered 0 to 5 here, and the first index past either end
        // raises a range error instead of returning -1.
        EXPECT_THROW(f->GetFlatFieldParam(6), Rtl::ERangeError);
        EXPECT_THROW(f->GetFlatFieldParam(-1), Rtl::ERangeError);
    }
    TVktFilters set;
    EXPECT_EQ(6, set.NumberOfExFilters());
    EXPECT_EQ(6, set.NumberOfEmFilters());
    EXPECT_EQ(-1, set.ExMarkerDetectionFilterPos);
    EXPECT_EQ(-1, set.EmMarkerDetectionFilterPos);
    EXPECT_EQ(-1, set.LampIntensityFilterPos);
    EXPECT_EQ(-1, set.FluorScalingFactor);
    EXPECT_EQ(0, set.LampMinIntensity);
    EXPECT_EQ(0, set.EepromStructureType);
    EXPECT_EQ(0, set.GetVktFilterType());
    for (int i = 0; i < 6; ++i) {
        // A filter inside a set knows its slot from the start, whereas the free-standing filters
        // above report position -1.
        EXPECT_EQ(i, set.GetExFilter(i).Position());
        EXPECT_EQ(i, set.GetEmFilter(i).Position());
    }
    EXPECT_THROW(set.GetExFilter(6), Rtl::ERangeError);
    EXPECT_THROW(set.GetEmFilter(-1), Rtl::ERangeError);
    // No real wavelength is known yet, while a search for -1 itself finds the first filter.
    for (int wl : {0, 470, 520}) {
        EXPECT_EQ(FilterNotFound, set.SearchExPosition(wl));
        EXPECT_FALSE(set.IsExFilter(wl));
        EXPECT_FALSE(set.IsEmFilter(wl));
    }
    // All six wavelengths still hold -1, so the first slot answers with position 0. The search
    // compares plain values and gives -1 no special treatment, so a caller must not pass an unset
    // wavelength and take the answer for a real filter.
    EXPECT_EQ(0, set.SearchExPosition(-1));
    EXPECT_EQ(0, set.SearchEmPosition(-1));
}

TEST(VktFilters, UpdatesFromTheControllersResponses) {
    TVktFilters set;
    // The ten value lines are wavelength, band width, filter type, date and then the six
    // flat-field parameters. Position and reference channel factor are not among them: they come
    // from the first and third arguments of UpdateExFilter, here 4 and 77.
    const auto ex = Reply(1787, "470\n20\n3\n20240131\n-5\n6\n-7\n8\n-9\n100000000\n");
    ASSERT_TRUE(ex);
    set.UpdateExFilter(4, *ex, 77);
    const TVktExFilter& f = set.GetExFilter(4);
    EXPECT_EQ(4, f.Position());
    EXPECT_EQ(470, f.WaveLength());
    EXPECT_EQ(20, f.BandWidth());
    EXPECT_EQ(3, f.FilterType());
    EXPECT_EQ(20240131, f.Date());
    EXPECT_EQ(77, f.RefChannelFactor());
    const int flat[] = {-5, 6, -7, 8, -9, 100000000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(flat[i], f.GetFlatFieldParam(i));

    const auto em = Reply(1788, "520\n30\n2\n20230615\n1\n2\n3\n4\n5\n99999999\n");
    ASSERT_TRUE(em);
    // The emission update takes just the slot and the reply, since an emission filter has no
    // reference channel factor to pass.
    set.UpdateFilter(1, *em);
    const TVktEmFilter& g = set.GetEmFilter(1);
    EXPECT_EQ(520, g.WaveLength());
    EXPECT_EQ(30, g.BandWidth());
    EXPECT_EQ(2, g.FilterType());
    // The value has to stay an exact integer: a detour through a 32-bit float would turn 99999999
    // into 100000000.
    EXPECT_EQ(99999999, g.GetFlatFieldParam(5));
    EXPECT_TRUE(set.IsExFilter(470));
    EXPECT_EQ(4, set.SearchExPosition(470));
    EXPECT_EQ(1, set.SearchEmPosition(520));
    // Excitation and emission filters are searched separately, so 470 in excitation slot 4 does
    // not count as an emission filter.
    EXPECT_FALSE(set.IsEmFilter(470));
    EXPECT_THROW(set.UpdateFilter(6, *em), Rtl::ERangeError);
}

TEST(VktFilters, ExplicitUpdatesCopiesAndTheSearchRules) {
    TVktFilters set;
    TVktExFilter given;
    // The arguments are position, wavelength, band width, filter type, date, reference channel
    // factor and the six flat-field parameters. The emission version further down has the same
    // order without the factor.
    given.Update(4, 590, 25, 1, 20220202, 12, 1, 2, 3, 4, 5, 6);
    set.SetExFilter(2, given); // the given filter's own position goes into slot 2
    EXPECT_EQ(4, set.GetExFilter(2).Position());
    EXPECT_EQ(590, set.GetExFilter(2).WaveLength());
    EXPECT_EQ(12, set.GetExFilter(2).RefChannelFactor());
    EXPECT_EQ(6, set.GetExFilter(2).GetFlatFieldParam(5));
    // The different address shows that the set keeps a copy, so the caller may change or drop its
    // own filter afterwards.
    EXPECT_NE(&given, &set.GetExFilter(2));
    EXPECT_EQ(4, set.SearchExPosition(590)); // the Position value, not the slot
    // Slot 4 was not touched. The position 4 found for 590 therefore cannot serve as a slot index
    // here: it leads to a filter whose wavelength is still -1.
    EXPECT_EQ(-1, set.GetExFilter(4).WaveLength());

    // Two filters of one wavelength: the lower position answers.
    TVktExFilter same;
    // One object can fill both slots because SetExFilter copies it. The higher position goes in
    // first, so the answer 3 does not come from the order of the calls.
    same.Update(5, 650, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0);
    set.SetExFilter(5, same);
    same.Update(3, 650, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0);
    set.SetExFilter(3, same);
    EXPECT_EQ(3, set.SearchExPosition(650));

    TVktEmFilter em;
    em.Update(0, 700, 10, 2, 3, 9, 8, 7, 6, 5, 4);
    set.SetEmFilter(0, em);
    EXPECT_EQ(0, set.SearchEmPosition(700));
    EXPECT_EQ(4, set.GetEmFilter(0).GetFlatFieldParam(5));
    // The match is exact: 701 does not find the neighbouring 700.
    EXPECT_EQ(FilterNotFound, set.SearchEmPosition(701));
}

// ---- VKTFilterTypes.xml

class FilterSetFileTest : public ::testing::Test {
protected:
    // The installed filters are 400, 410 up to 450 for excitation and 600, 610 up to 650 for
    // emission, with each position equal to its slot. The sets built by Set() rely on these same
    // two formulas, so both places must change together.
    void SetUp() override {
        SetCheckFilesFolder(Folder.Path().string());
        for (int i = 0; i < 6; ++i) {
            TVktExFilter ex;
            ex.Update(i, 400 + 10 * i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Filters.SetExFilter(i, ex);
            TVktEmFilter em;
            em.Update(i, 600 + 10 * i, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Filters.SetEmFilter(i, em);
        }
    }
    // The folder is set through a free function and outlives the fixture, so it is set back for
    // the tests that follow.
    void TearDown() override { SetCheckFilesFolder(""); }
    // A set of twelve elements matching the filters above, with the emission filter at lastPos given lastValue.
    static std::string Set(const std::string& name, int lastPos = 5, int lastValue = 650) {
        std::string s = "<Set name=\"" + name + "\">";
        for (int i = 0; i < 6; ++i) s += "<ExFilter pos=\"" + std::to_string(i) + "\" value=\"" + std::to_string(400 + 10 * i) + "\"/>";
        for (int i = 0; i < 5; ++i) s += "<EmFilter pos=\"" + std::to_string(i) + "\" value=\"" + std::to_string(600 + 10 * i) + "\"/>";
        // The twelfth element is named Em and not EmFilter. It still counts as an emission filter,
        // and the tests can find it with the text "<Em ", whose blank keeps it from matching the
        // five EmFilter elements before it.
        return s + "<Em pos=\"" + std::to_string(lastPos) + "\" value=\"" + std::to_string(lastValue) + "\"/></Set>";
    }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the filter set is read. A second call replaces the earlier text.
    void Write(const std::string& text) { std::ofstream(Folder.File("VKTFilterTypes.xml"), std::ios::binary) << text; }
    std::vector<std::string> Alarms() const { return Facade.Lines("alarm|"); }
    TnTest::TempFolder Folder;
    ServiceTestKit::TFacadeScope Facade;
    TVktFilters Filters;
};

TEST_F(FilterSetFileTest, TheFirstSetWhoseTwelveValuesMatch) {
    // "Eleven" agrees in eleven values and misses the last one, 651 against 650. "Standard" and
    // "Later" both match in full, so the answer also shows that the order in the file decides.
    Write("<?xml version=\"1.0\"?><FilterTypes>" + Set("Eleven", 5, 651) + "<!-- note -->" + Set("Standard") +
          Set("Later") + "</FilterTypes>");
    EXPECT_EQ("Standard", Filters.GetFilterSetName());
    EXPECT_TRUE(Alarms().empty());
    // The same wavelengths read from an excitation element do not match an emission filter.
    std::string swapped = Set("Swapped");
    // Three characters, "<Em", are replaced, and the blank and the attributes stay. The set then
    // has seven excitation and five emission elements, still twelve in all, so it counts as a set
    // that does not match and not as a damaged file that raises the alarm.
    swapped.replace(swapped.find("<Em "), 3, "<ExFilter");
    Write("<FilterTypes>" + swapped + "</FilterTypes>");
    EXPECT_EQ("", Filters.GetFilterSetName());
    EXPECT_TRUE(Alarms().empty());
}

// Three outcomes give the same empty name and differ in the alarm: a missing file and a file
// without a matching set stay silent, while a file that cannot be read properly raises one.
TEST_F(FilterSetFileTest, MissingUnmatchedAndUnreadableFiles) {
    EXPECT_EQ("", Filters.GetFilterSetName()); // no file: no alarm
    EXPECT_TRUE(Alarms().empty());
    Write("<FilterTypes>" + Set("Other", 5, 999) + "</FilterTypes>");
    EXPECT_EQ("", Filters.GetFilterSetName());
    EXPECT_TRUE(Alarms().empty());

    const std::string alarm =
        "alarm|640002004|0|Thermion\u00ae 7 II Service Software|0|640002004 Unable to load file VKTFilterTypes.xml";
    std::string shortSet = Set("Short");
    // The erased part runs from the Em element up to the closing tag, which leaves well-formed XML
    // with eleven elements.
    shortSet.erase(shortSet.find("<Em "), shortSet.find("</Set>") - shortSet.find("<Em "));
    // The four texts are broken XML, a position of 6 where 0 to 5 are valid, a set of eleven
    // elements and a value that is no number. In the third text a matching "Standard" follows the
    // short set and is still not found: a damaged set ends the whole search and is not skipped.
    for (const std::string& text : {std::string("<FilterTypes><Set"), "<FilterTypes>" + Set("Far", 6, 0) + "</FilterTypes>",
                                    "<FilterTypes>" + shortSet + Set("Standard") + "</FilterTypes>",
                                    "<FilterTypes>" + Set("Text", 5, 0).replace(Set("Text", 5, 0).find("value=\"0\""), 9, "value=\"x\"") + "</FilterTypes>"}) {
        Facade.Clear();
        Write(text);
        EXPECT_EQ("", Filters.GetFilterSetName()) << text;
        EXPECT_EQ(std::vector<std::string>{alarm}, Alarms()) << text;
    }
}

// ---- Default flat-field parameters

TEST(FlatFieldParameter, TabledRowsOfBothGenerations) {
    // Filter and parameter numbers both run from 1 to 6 in this class, unlike the zero-based
    // GetFlatFieldParam of the filters. The two lambdas below collect one filter's six parameters
    // into a row.
    const TFlatFieldParameter one(FlatFieldVKTI), two(FlatFieldVKTII);
    auto ex = [](const TFlatFieldParameter& f, int filter) {
        std::vector<int> v;
        for (int p = 1; p <= 6; ++p) v.push_back(f.ExFlatfieldParam(filter, p));
        return v;
    };
    auto em = [](const TFlatFieldParameter& f, int filter) {
        std::vector<int> v;
        for (int p = 1; p <= 6; ++p) v.push_back(f.EmFlatfieldParam(filter, p));
        return v;
    };
    // The row without correction: five coefficients of 0 and a scale of 100000000, which stands
    // for 1.
    const std::vector<int> none = {0, 0, 0, 0, 0, 100000000};
    for (const TFlatFieldParameter* f : {&one, &two}) {
        EXPECT_EQ((std::vector<int>{14443196, 6072807, 68081327, -23573810, -70121921, 125333429}), ex(*f, 1));
        EXPECT_EQ(none, ex(*f, 3));
        EXPECT_EQ(none, em(*f, 2));
        EXPECT_EQ(0, f->NumberOfEntries());
    }
    EXPECT_EQ((std::vector<int>{2084915, -182256, 6623818, -1640186, -8100319, 102843622}), ex(one, 2));
    EXPECT_EQ((std::vector<int>{2584864, -22042, 6591467, -2470199, -6223974, 102061924}), em(one, 1));
    EXPECT_EQ((std::vector<int>{1347124, -3227, 2098897, -1229905, -2472154, 101008941}), ex(two, 2));
    EXPECT_EQ((std::vector<int>{225920, 40772, -433277, 410818, 688171, 100000000}), em(two, 1));

    // The other rows: five non-zero coefficients and a scale within 7 per cent of 1.
    for (const TFlatFieldParameter* f : {&one, &two})
        for (int filter = 1; filter <= 6; ++filter)
            for (const bool isEx : {true, false}) {
                // Excitation filters 1 to 3 and emission filters 1 and 2 are compared exactly
                // above. They have to be left out here, as the rows without correction have zero
                // coefficients and excitation filter 1 has the scale 125333429, far outside the 7
                // per cent.
                if ((isEx && filter <= 3) || (!isEx && filter <= 2)) continue;
                const std::vector<int> row = isEx ? ex(*f, filter) : em(*f, filter);
                for (int p = 0; p < 5; ++p) EXPECT_NE(0, row[p]) << filter;
                EXPECT_LT(std::abs(row[5] - 100000000), 7000000) << filter;
            }
    EXPECT_THROW(one.ExFlatfieldParam(7, 1), Rtl::ERangeError);
    EXPECT_THROW(one.EmFlatfieldParam(1, 0), Rtl::ERangeError);
}

TEST(FlatFieldParameter, ReadOnlyPropertiesAndAnUnknownGeneration) {
    TFlatFieldParameter two(FlatFieldVKTII);
    // The property name ends in two digits, the filter and then the parameter: 13 is filter 1,
    // parameter 3, which is the third value of the emission row checked above, -433277. Parameters
    // end at 6, so there is no property ending in 17.
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(&two, "EmFlatfieldParam13");
    ASSERT_NE(nullptr, prop);
    EXPECT_EQ(nullptr, prop->Setter);
    EXPECT_EQ(-433277, Rtl::GetOrdProp(&two, prop));
    EXPECT_EQ(125333429, Rtl::GetOrdProp(&two, Rtl::GetPropInfo(&two, "ExFlatfieldParam16")));
    EXPECT_EQ(nullptr, Rtl::GetPropInfo(&two, "ExFlatfieldParam17"));
    // Read-only values are not part of the results file.
    TnTest::TempFolder folder;
    ASSERT_TRUE(two.SaveToFile(folder.File("f.dat")));
    EXPECT_EQ(std::string::npos, TnTest::ReadFile(folder.File("f.dat")).find("Flatfield"));

    // A generation outside the two tables does not fail. It yields 0 everywhere, even for the
    // sixth parameter, where the row without correction has 100000000, so the result is not usable
    // as a neutral row.
    const TFlatFieldParameter other(static_cast<TEFlatFieldType>(2));
    for (int filter = 1; filter <= 6; ++filter)
        for (int p = 1; p <= 6; ++p) {
            EXPECT_EQ(0, other.ExFlatfieldParam(filter, p));
            EXPECT_EQ(0, other.EmFlatfieldParam(filter, p));
        }
}

} // namespace
