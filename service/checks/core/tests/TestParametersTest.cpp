// Typed test parameters and results: values against their ranges and valid texts, the errors of parameters,
// the text dumps and the results file's component-stream records.
#include "service/checks/core/TestParameters.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>

namespace {

using namespace CheckCore;

// Parameters made by the class functions belong to the application object; each test frees its own.
struct TFree {
    // The deleter calls Free in place of delete. A unique_ptr that holds null does not call it.
    void operator()(Rtl::TComponent* c) const { c->Free(); }
};
using TOwned = std::unique_ptr<TParameter, TFree>;

class TestParametersTest : public ::testing::Test {
protected:
    std::vector<std::string> Errors() const { return Facade.Lines("error|"); }
    ServiceTestKit::TFacadeScope Facade;
};

TEST_F(TestParametersTest, ConstructionAndTheClassFunctions) {
    // The plain constructor leaves type, kind and state undefined. The class functions further
    // down set all three and start in the state "not assigned", so the two kinds of fresh
    // parameter can be told apart.
    TOwned plain(new TParameter(nullptr));
    EXPECT_EQ("undefined", plain->Name());
    EXPECT_EQ("undefined", plain->ParameterUnit());
    EXPECT_EQ(tptUndefined, plain->ParameterType());
    EXPECT_EQ(tpkUndefined, plain->Kind());
    EXPECT_EQ(tpsUndefined, plain->State());
    // TParameter has a Name of its own that hides the component's. The cast to the base class is
    // the way to reach the component's name.
    EXPECT_EQ("", static_cast<Rtl::TComponent&>(*plain).Name()); // the component's own name stays empty

    struct TRow {
        TParameter* P;
        TTPType Type;
        TTPKind Kind;
        std::string Unit;
    };
    // The table holds raw pointers that belong to nobody until the loop below takes them one by
    // one into a TOwned, so nothing between the table and the loop should leave the test early.
    const std::vector<TRow> rows = {
        {TParameter::CreateParameter("N", 1, 9, "s"), tptNumber, tpkParameter, "s"},
        {TParameter::CreateResult("N", 1, 9, "s"), tptNumber, tpkResult, "s"},
        {TParameter::CreateParameter("T", {"a", "b", "c"}, 2, "u"), tptText, tpkParameter, "u"},
        {TParameter::CreateResult("T", {"a", "b", "c"}, 2, "u"), tptText, tpkResult, "u"},
        {TParameter::CreateFloatParameter("F", 0.5, 1.5, "V"), tptFloat, tpkParameter, "V"},
        {TParameter::CreateFloatResult("F", 0.5, 1.5, "V"), tptFloat, tpkResult, "V"},
        {TParameter::CreateBooleanParameter("B", "yes", "no"), tptBoolean, tpkParameter, ""},
        {TParameter::CreateBooleanResult("B", "yes", "no"), tptBoolean, tpkResult, ""},
    };
    for (const TRow& r : rows) {
        TOwned p(r.P);
        EXPECT_EQ(Rtl::Application(), p->Owner());
        EXPECT_EQ(r.Type, p->ParameterType());
        EXPECT_EQ(r.Kind, p->Kind());
        EXPECT_EQ(tpsNotAssigned, p->State());
        EXPECT_EQ(r.Unit, p->ParameterUnit());
        if (r.Type == tptNumber) {
            EXPECT_EQ(1, p->MinValue());
            EXPECT_EQ(9, p->MaxValue());
        }
        if (r.Type == tptText) {
            // The count argument decides how many texts are taken: with 2, "c" is dropped. The
            // texts are joined by CR LF with no break after the last one.
            EXPECT_EQ("a\r\nb", p->GetValidValues());
        }
        if (r.Type == tptFloat) {
            EXPECT_EQ(0.5, p->MinFloatValue());
            EXPECT_EQ(1.5, p->MaxFloatValue());
        }
        if (r.Type == tptBoolean) {
            EXPECT_EQ("yes", p->TrueText());
            EXPECT_EQ("no", p->FalseText());
        }
    }
    // A count greater than the number of texts is a range error, while a smaller one, as in the
    // rows above, is allowed.
    EXPECT_THROW(TParameter::CreateParameter("T", {"a", "b"}, 3, ""), Rtl::ERangeError);
}

TEST_F(TestParametersTest, TextValuesAgainstTheirValidTexts) {
    struct TRow {
        std::vector<std::string> Valid;
        std::string Value;
        bool Ok;
    };
    // An empty list accepts any text, and so does a list whose single text is "x". A single text
    // other than that is a real restriction: "ab" refuses "abc". The comparison is case-sensitive,
    // so "Off" does not match "off".
    const std::vector<TRow> rows = {
        {{}, "anything", true},      {{"x"}, "anything", true},   {{"ab"}, "ab", true},
        {{"ab"}, "abc", false},      {{"on", "off"}, "off", true}, {{"on", "off"}, "Off", false},
        {{"on", "off"}, "", false},
    };
    for (const TRow& r : rows) {
        for (const bool result : {false, true}) {
            Facade.Clear();
            TOwned p(result ? TParameter::CreateResult("T", r.Valid, static_cast<int>(r.Valid.size()), "")
                            : TParameter::CreateParameter("T", r.Valid, static_cast<int>(r.Valid.size()), ""));
            // The return value tells whether the text is valid, not whether it was stored. An
            // invalid text is kept as well and the state becomes assigned.
            EXPECT_EQ(r.Ok, p->SetValue(r.Value)) << r.Value;
            EXPECT_EQ(tpsAssigned, p->State());
            EXPECT_EQ(r.Value, p->TextValue());
            EXPECT_EQ(r.Value, p->GetText());
            // An invalid value is reported as an error for a parameter. For a result the false
            // return is the sole sign, so a measured value outside its range does not fill the
            // error log.
            const std::vector<std::string> expected =
                r.Ok || result ? std::vector<std::string>{}
                               : std::vector<std::string>{"error|640000005|2|TParameter|0|640000005 The test parameter "
                                                          "with the value = " + r.Value + "is not in range."};
            EXPECT_EQ(expected, Errors()) << r.Value;
        }
    }
}

TEST_F(TestParametersTest, NumbersAtAndBeyondTheirLimits) {
    for (const bool result : {false, true}) {
        TOwned p(result ? TParameter::CreateResult("N", -5, 10, "") : TParameter::CreateParameter("N", -5, 10, ""));
        // Both limits belong to the range: -5 and 10 pass, while -6 and 11, one step outside, fail
        // and are still stored.
        for (const auto& [value, ok] : std::vector<std::pair<int, bool>>{{-5, true}, {10, true}, {11, false}, {-6, false}}) {
            Facade.Clear();
            EXPECT_EQ(ok, p->SetValue(value)) << value;
            EXPECT_EQ(value, p->Value());
            EXPECT_EQ(tpsAssigned, p->State());
            const std::vector<std::string> expected =
                ok || result ? std::vector<std::string>{}
                             : std::vector<std::string>{"error|640000006|2|TParameter|0|640000006 The integer parameter "
                                                        "with the value = " + std::to_string(value) + "is not in range."};
            EXPECT_EQ(expected, Errors()) << value;
        }
    }
    // A float rounds half to even into a number parameter; a value no integer holds fails.
    TOwned p(TParameter::CreateParameter("N", 0, 10, ""));
    EXPECT_TRUE(p->SetValue(2.5));
    EXPECT_EQ(2, p->Value());
    EXPECT_TRUE(p->SetValue(3.5));
    EXPECT_EQ(4, p->Value());
    // The added 0.25 moves the value off the tie. By the half-to-even rule 10.5 would become 10,
    // which is within the range, whereas 10.75 becomes 11, which is refused and kept.
    EXPECT_FALSE(p->SetValue(10.5 + 0.25));
    EXPECT_EQ(11, p->Value());
    Facade.Clear();
    // NaN has no integer to be stored, so the earlier 11 stays. This differs from an integer out
    // of range, which replaces the old value although it is refused.
    EXPECT_FALSE(p->SetValue(std::nan("")));
    EXPECT_EQ(11, p->Value());
    EXPECT_EQ(std::vector<std::string>{"error|640000006|2|TParameter|0|640000006 The integer parameter with the "
                                       "value = NANis not in range."},
              Errors());
}

TEST_F(TestParametersTest, FloatsAtAndBeyondTheirLimitsAndNaN) {
    TOwned p(TParameter::CreateFloatParameter("F", -1.5, 2.5, "V"));
    EXPECT_TRUE(p->SetValue(-1.5));
    EXPECT_TRUE(p->SetValue(2.5));
    EXPECT_EQ(2.5, p->FloatValue());
    Facade.Clear();
    // The next double above 2.5 is already refused, so the comparison has no tolerance. The error
    // text below still shows 2.5 because the difference is lost when the value is written out.
    EXPECT_FALSE(p->SetValue(std::nextafter(2.5, 3.0)));
    // NaN is refused but stored, unlike in a number parameter, so a reader of FloatValue must be
    // ready for it even when the state is assigned.
    EXPECT_FALSE(p->SetValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(p->FloatValue()));
    EXPECT_EQ(tpsAssigned, p->State());
    // The integer overload stores 3 as 3.0 and checks it against the float limits, where it lies
    // above 2.5. It reports error 640000007, while the double overload reports 640000008.
    EXPECT_FALSE(p->SetValue(3)); // an integer into a float parameter
    EXPECT_EQ(3.0, p->FloatValue());
    EXPECT_TRUE(p->SetValue(2));
    const std::vector<std::string> expected = {
        "error|640000008|2|TParameter|0|640000008 The double parameter with the value = 2.5is not in range.",
        "error|640000008|2|TParameter|0|640000008 The double parameter with the value = NANis not in range.",
        "error|640000007|2|TParameter|0|640000007 The float parameter with the value = 3is not in range.",
    };
    EXPECT_EQ(expected, Errors());
    Facade.Clear();
    // A result refuses NaN and -1 in the same way as a parameter does, but without an error entry.
    TOwned r(TParameter::CreateFloatResult("F", 0, 1, ""));
    EXPECT_FALSE(r->SetValue(std::nan("")));
    EXPECT_FALSE(r->SetValue(-1));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TestParametersTest, BooleansVariantsAndUnassignedValues) {
    TOwned b(TParameter::CreateBooleanParameter("B", "on", "off"));
    EXPECT_FALSE(b->GetState());
    EXPECT_TRUE(b->SetValue(true));
    EXPECT_TRUE(b->GetState());
    EXPECT_EQ(tpsAssigned, b->State());

    TOwned n(TParameter::CreateParameter("N", 0, 10, ""));
    // An unassigned number reads as its lower limit minus one, here 0 - 1 = -1, which lies just
    // outside the range.
    EXPECT_EQ(-1, n->GetValue());
    TOwned f(TParameter::CreateFloatParameter("F", 5.0, 6.0, ""));
    // The float limits were given as 5.0 and 6.0, while the integer lower limit stays at 0, hence
    // 0 - 1 = -1.0 and not 4.0.
    EXPECT_EQ(-1.0, f->GetFloatValue()); // from the integer lower limit, not the float one
    // The vector type is spelt out because an empty pair of braces could also initialise the
    // integer lower limit and so select the overload for numbers.
    TOwned t(TParameter::CreateParameter("T", std::vector<std::string>{}, 0, ""));
    EXPECT_EQ("undefined", t->GetText());

    // A variant is converted to the parameter's own type before it is checked: "7" becomes the
    // number 7, "5.5" a float, 12 the text "12" and "False" a boolean. Null has no such conversion
    // and raises an exception instead of returning false.
    EXPECT_TRUE(n->SetValue(Rtl::Variant(std::string("7"))));
    EXPECT_EQ(7, n->GetValue());
    EXPECT_TRUE(f->SetValue(Rtl::Variant(std::string("5.5"))));
    EXPECT_EQ(5.5, f->GetFloatValue());
    EXPECT_TRUE(t->SetValue(Rtl::Variant(12)));
    EXPECT_EQ("12", t->GetText());
    EXPECT_TRUE(b->SetValue(Rtl::Variant(std::string("False"))));
    EXPECT_FALSE(b->GetState());
    EXPECT_THROW(n->SetValue(Rtl::Variant::Null()), Rtl::EVariantTypeCastError);

    TOwned u(new TParameter(nullptr));
    // Without a type there is nothing to convert to, so the value is refused and neither state nor
    // value changes.
    EXPECT_FALSE(u->SetValue(Rtl::Variant(3)));
    EXPECT_EQ(tpsUndefined, u->State());
    EXPECT_EQ(0, u->Value());
}

TEST_F(TestParametersTest, Dumps) {
    TOwned gain(TParameter::CreateParameter("Gain", 1, 10, "dB"));
    // The fields are separated by tabs and the line ends in CR LF. Before the first value a fixed
    // text takes the place of value and unit, while the range is shown regardless.
    EXPECT_EQ("Gain:\tValue not assigned\tRange: 1...10 dB\r\n", gain->Dump());
    gain->SetValue(5);
    EXPECT_EQ("Gain:\t5 dB\tRange: 1...10 dB\r\n", gain->Dump());

    TOwned b(TParameter::CreateBooleanResult("Lid", "A", "B"));
    // False shows the second text and true the first, whereas the part after the value names both
    // in the fixed order true, false.
    b->SetValue(false);
    EXPECT_EQ("Lid:\tB\tValue: A or B\r\n", b->Dump());
    b->SetValue(true);
    EXPECT_EQ("Lid:\tA\tValue: A or B\r\n", b->Dump());

    TOwned t(TParameter::CreateParameter("Mode", {"fast", "slow", "off"}, 3, "-"));
    t->SetValue("slow");
    EXPECT_EQ("Mode:\tslow -\tPossible Values:  fast,  slow,  off\r\n", t->Dump());
    // The single text "x" stands for free text, so the dump has no list of possible values.
    TOwned any(TParameter::CreateResult("Free", {"x"}, 1, "u"));
    any->SetValue("text");
    EXPECT_EQ("Free:\ttext u\r\n", any->Dump());

    TOwned f(TParameter::CreateFloatParameter("Slope", 0.25, 12.5, "K/s"));
    // The value is written with four decimals, 3.14159 as 3.1416, while the limits keep just the
    // digits they need, 0.25 and 12.5.
    f->SetValue(3.14159);
    EXPECT_EQ("Slope:\t3.1416 K/s\tRange: 0.25...12.5 K/s\r\n", f->Dump());
    // A value below the lower limit is dumped like any other, so the dump itself does not mark it
    // as out of range.
    f->SetValue(-0.5);
    EXPECT_EQ("Slope:\t-0.5000 K/s\tRange: 0.25...12.5 K/s\r\n", f->Dump());

    TOwned u(new TParameter(nullptr));
    // With no type, the dump stops after the name and its tab. In the state "not assigned" that
    // text is added, but there is still no range and no line end.
    EXPECT_EQ("undefined:\t", u->Dump());
    u->SetState(tpsNotAssigned);
    EXPECT_EQ("undefined:\tValue not assigned", u->Dump());
}

TEST_F(TestParametersTest, ValidTextsAsLines) {
    TOwned t(TParameter::CreateParameter("T", std::vector<std::string>{}, 0, ""));
    // CR LF, a lone LF and a lone CR all separate texts, and the break at the end adds no empty
    // fifth one. Reading the texts back gives CR LF throughout, so the string need not equal the
    // one that was set.
    t->SetValidValues("a\r\nb\nc\rd\r\n");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), t->ValidTexts());
    EXPECT_EQ("a\r\nb\r\nc\r\nd", t->GetValidValues());
    // An empty string clears the list and does not leave one empty text behind, which would count
    // as a valid value.
    t->SetValidValues("");
    EXPECT_TRUE(t->ValidTexts().empty());
    // Longer than the 5000 characters the texts are meant to hold: kept whole.
    const std::string longText(6000, 'v');
    t->SetValidValues(longText + "\r\nw");
    ASSERT_EQ(2u, t->ValidTexts().size());
    EXPECT_EQ(longText, t->ValidTexts()[0]);
}

TEST_F(TestParametersTest, AListHoldsTwoThousandEntries) {
    TTestParameters list;
    EXPECT_FALSE(list.AreParametersLoaded());
    TOwned p(TParameter::CreateParameter("P", 0, 1, ""));
    // The same pointer goes in 2000 times, so the list does not look for duplicates. Add returns
    // the new entry's number, counted from 1, and Parameter() takes that same number.
    for (int i = 1; i <= MaxNumberOfParameter; ++i) ASSERT_EQ(i, list.Add(p.get()));
    EXPECT_THROW(list.Add(p.get()), Rtl::EListError);
    EXPECT_EQ(2000, list.NumberOfEntries());
    EXPECT_EQ(p.get(), list.Parameter(2000));
    EXPECT_THROW(list.Parameter(2001), Rtl::ERangeError);
    // The limit also holds when the count is set directly, not just when entries are added.
    EXPECT_THROW(list.SetNumberOfEntries(2001), Rtl::ERangeError);
    EXPECT_EQ(2000u * p->Dump().size(), list.Dump().size());
}

// ---- The results file

// A list of every type, assigned and not, with a long text and negative and large numbers.
struct TSample {
    TSample() {
        List.SetTestName("Lamp check");
        List.SetSerialNumber("SN-0042");
        // The limits -200 and 70000 need a different number of bytes than a small value such as
        // -1, so the record covers integers of several sizes.
        P[0] = TParameter::CreateParameter("Gain", -200, 70000, "dB");
        P[0]->SetValue(-1);
        P[1] = TParameter::CreateResult("Mode", {"fast", "slow"}, 2, "-");
        P[1]->SetValue("slow");
        P[2] = TParameter::CreateBooleanResult("Lid", "closed", "open");
        P[2]->SetValue(true);
        P[3] = TParameter::CreateFloatParameter("Slope", -0.125, 1e300, "K/s");
        // 0.1 has no exact binary form, so reading it back equal shows that the file keeps the
        // full precision of a double.
        P[3]->SetValue(0.1);
        P[4] = TParameter::CreateResult("Note", std::vector<std::string>{}, 0, "txt");
        // 300 characters are more than a length of one byte can express, so this text needs the
        // longer string form.
        P[4]->SetValue(std::string(300, 'n'));
        P[5] = TParameter::CreateFloatResult("Unset", 0, 0, "V");
        for (TParameter* p : P) List.Add(p);
    }
    ~TSample() {
        // The list does not free its entries, so the sample does. This runs before the list member
        // is destroyed, which leaves the list holding dead pointers for a moment: nothing may use
        // it after the loop.
        for (TParameter* p : P) p->Free();
    }
    TTestResults List;
    TParameter* P[6];
};

TEST_F(TestParametersTest, RecordsAreTheComponentStreamsBytes) {
    TnTest::TempFolder folder;
    TTestResults list;
    list.SetTestName("T");
    TOwned b(TParameter::CreateBooleanResult("B", "A", "B"));
    b->SetValue(false);
    TOwned f(TParameter::CreateFloatParameter("F", 0, 1, ""));
    f->SetValue(0.5);
    list.Add(b.get());
    list.Add(f.get());
    ASSERT_TRUE(list.SaveToFile(folder.File("r.dat")));
    // A text is written as one length byte followed by its characters, which is enough for the
    // short names of this record.
    auto str = [](const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; };
    auto ident = [&](const std::string& s) { return "\x07" + str(s); };
    // The explicit lengths are needed because these strings contain zero bytes. Built from the
    // literal alone, a string would end at the first of them.
    const std::string zero("\x02\x00", 2), end("\x00\x00", 2);
    // Floats are stored as ten-byte extended values with the low byte first. The last two bytes
    // give the exponent: 3FFE is one less than the 3FFF of 1.0, hence 0.5.
    const std::string half("\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFE\x3F", 11);
    const std::string one("\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F", 11);
    // The list's own record comes first and the parameters follow in list order, each as a
    // complete component with an empty component name. Empty texts and floats of 0 are left out,
    // which is why MinFloatValue is missing, while integers of 0 and False are written. A new or
    // reordered property changes these bytes.
    const std::string expected =
        "TPF0" + str("TTestResults") + str("") + str("NumberOfEntries") + "\x02\x02" + str("TestName") + "\x06" +
        str("T") + end +
        "TPF0" + str("TParameter") + str("") + str("Name") + "\x06" + str("B") + str("ParameterType") +
        ident("tptBoolean") + str("Kind") + ident("tpkResult") + str("State") + ident("tpsAssigned") +
        str("MinValue") + zero + str("MaxValue") + zero + str("Value") + zero + str("BooleanValue") + "\x08" +
        str("TrueText") + "\x06" + str("A") + str("FalseText") + "\x06" + str("B") + end +
        "TPF0" + str("TParameter") + str("") + str("Name") + "\x06" + str("F") + str("ParameterType") +
        ident("tptFloat") + str("Kind") + ident("tpkParameter") + str("State") + ident("tpsAssigned") +
        str("MinValue") + zero + str("MaxValue") + zero + str("Value") + zero + str("BooleanValue") + "\x08" +
        str("FloatValue") + half + str("MaxFloatValue") + one + end;
    EXPECT_EQ(expected, TnTest::ReadFile(folder.File("r.dat")));
}

TEST_F(TestParametersTest, ResultsFileMatchesItsGoldenFile) {
    TnTest::TempFolder folder;
    TSample sample;
    ASSERT_TRUE(sample.List.SaveToFile(folder.File("ResultParameter1.dat")));
    // This comparison fixes the format against a stored file. A test that just saves and loads
    // again would miss a change made to writing and reading alike.
    EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(folder.File("ResultParameter1.dat")),
                                      TnTest::DataPath(__FILE__, "ResultParameter1.dat")));
    // The golden file reads back into a fresh list.
    TTestResults read;
    ASSERT_TRUE(read.LoadFromFile(TnTest::DataPath(__FILE__, "ResultParameter1.dat")));
    ASSERT_EQ(6, read.NumberOfEntries());
    for (int i = 1; i <= read.NumberOfEntries(); ++i) {
        // Loading into an empty list creates the parameters. The list does not free them, so the
        // test takes each one over.
        TOwned p(read.Parameter(i));
        EXPECT_EQ(sample.List.Parameter(i)->Dump(), p->Dump());
    }
}

TEST_F(TestParametersTest, LoadingIntoAFreshListReproducesEveryParameter) {
    TnTest::TempFolder folder;
    TSample sample;
    ASSERT_TRUE(sample.List.SaveToFile(folder.File("r.dat")));
    TTestParameters read; // another list class reads the same records
    ASSERT_TRUE(read.LoadFromFile(folder.File("r.dat")));
    EXPECT_EQ("Lamp check", read.TestName());
    EXPECT_EQ("SN-0042", read.SerialNumber());
    ASSERT_EQ(6, read.NumberOfEntries());
    for (int i = 1; i <= 6; ++i) {
        const TParameter& a = *sample.List.Parameter(i);
        TOwned b(read.Parameter(i));
        // The pointers must differ: otherwise the comparisons below would compare a parameter with
        // itself.
        ASSERT_NE(&a, b.get());
        EXPECT_EQ(Rtl::Application(), b->Owner());
        EXPECT_EQ(a.Name(), b->Name());
        // An empty text is left out of the record and reads back as the construction value.
        EXPECT_EQ(a.ParameterUnit().empty() ? "undefined" : a.ParameterUnit(), b->ParameterUnit());
        EXPECT_EQ(a.ParameterType(), b->ParameterType());
        EXPECT_EQ(a.Kind(), b->Kind());
        EXPECT_EQ(a.State(), b->State());
        EXPECT_EQ(a.MinValue(), b->MinValue());
        EXPECT_EQ(a.MaxValue(), b->MaxValue());
        EXPECT_EQ(a.Value(), b->Value());
        EXPECT_EQ(a.ValidTexts(), b->ValidTexts());
        EXPECT_EQ(a.TextValue(), b->TextValue());
        EXPECT_EQ(a.BooleanValue(), b->BooleanValue());
        EXPECT_EQ(a.TrueText(), b->TrueText());
        EXPECT_EQ(a.FalseText(), b->FalseText());
        EXPECT_EQ(a.FloatValue(), b->FloatValue());
        EXPECT_EQ(a.MinFloatValue(), b->MinFloatValue());
        EXPECT_EQ(a.MaxFloatValue(), b->MaxFloatValue());
    }
}

TEST_F(TestParametersTest, LoadingIntoAFilledListTakesOnlyValuesAndStates) {
    TnTest::TempFolder folder;
    TSample sample;
    ASSERT_TRUE(sample.List.SaveToFile(folder.File("r.dat")));
    TTestResults filled;
    filled.SetTestName("other");
    // These two entries disagree with the file in name, unit, limits or texts, so it can be seen
    // which side wins. They keep their own description and take the value and the state from the
    // file.
    TOwned gain(TParameter::CreateParameter("Amplification", 0, 5, "x"));
    TOwned mode(TParameter::CreateResult("Mode", {"a", "b"}, 2, "m"));
    filled.Add(gain.get());
    filled.Add(mode.get());
    ASSERT_TRUE(filled.LoadFromFile(folder.File("r.dat")));
    EXPECT_EQ("Lamp check", filled.TestName());
    ASSERT_EQ(6, filled.NumberOfEntries());
    EXPECT_EQ(gain.get(), filled.Parameter(1));
    EXPECT_EQ("Amplification", gain->Name());
    EXPECT_EQ("x", gain->ParameterUnit());
    EXPECT_EQ(5, gain->MaxValue());
    EXPECT_EQ(tpsAssigned, gain->State());
    // -1 lies outside this parameter's range of 0 to 5 and is still taken over as an assigned
    // value. Loading therefore does not guarantee that a value is in range.
    EXPECT_EQ(-1, gain->Value());
    EXPECT_EQ("slow", mode->TextValue());
    EXPECT_EQ("a\r\nb", mode->GetValidValues());
    for (int i = 3; i <= 6; ++i) {
        EXPECT_EQ(sample.List.Parameter(i)->Dump(), filled.Parameter(i)->Dump());
        // Entries 3 to 6 had no counterpart in the list, so loading created them and the test
        // frees them. The first two still belong to their TOwned pointers.
        filled.Parameter(i)->Free();
    }
}

TEST_F(TestParametersTest, FilesThatAreMissingDamagedOrUnwritable) {
    TnTest::TempFolder folder;
    TTestResults list;
    list.SetTestName("kept");
    EXPECT_FALSE(list.LoadFromFile(folder.File("none.dat")));
    EXPECT_EQ("kept", list.TestName());
    // Missing folders are not created, and the failure comes back as false and not as an
    // exception.
    EXPECT_FALSE(list.SaveToFile(folder.File("no/such/folder/r.dat")));

    TSample sample;
    ASSERT_TRUE(sample.List.SaveToFile(folder.File("r.dat")));
    const std::string whole = TnTest::ReadFile(folder.File("r.dat"));
    // Cut inside the last record: the read error reaches the caller and the list stays as it was.
    std::ofstream(folder.File("short.dat"), std::ios::binary) << whole.substr(0, whole.size() - 3);
    // The list's record, which carries the test name, comes first and is undamaged, and still the
    // old name remains. The contents are replaced after the whole file has been read, not record
    // by record.
    EXPECT_THROW(list.LoadFromFile(folder.File("short.dat")), Rtl::EReadError);
    EXPECT_EQ("kept", list.TestName());
    EXPECT_EQ(0, list.NumberOfEntries());
    // A record of a class that is not registered.
    std::string renamed = whole;
    // Both names have ten characters, so the length byte in front stays right and the class lookup
    // is what fails. The first occurrence belongs to the first parameter's record.
    renamed.replace(renamed.find("TParameter"), 10, "TParamater");
    std::ofstream(folder.File("class.dat"), std::ios::binary) << renamed;
    EXPECT_THROW(list.LoadFromFile(folder.File("class.dat")), Rtl::EClassNotFound);
    EXPECT_EQ(0, list.NumberOfEntries());
    // A list record that claims more entries than a list holds.
    std::string many = whole;
    // "NumberOfEntries" has 15 characters, and the two bytes after it hold the type mark and the
    // count 6. The three new bytes are a 16-bit integer with the low byte first, 07D1 = 2001, one
    // more than a list holds.
    many.replace(many.find("NumberOfEntries") + 15, 2, std::string("\x03\xD1\x07", 3));
    std::ofstream(folder.File("many.dat"), std::ios::binary) << many;
    EXPECT_THROW(list.LoadFromFile(folder.File("many.dat")), Rtl::ERangeError);
    EXPECT_EQ("kept", list.TestName());
}

} // namespace
