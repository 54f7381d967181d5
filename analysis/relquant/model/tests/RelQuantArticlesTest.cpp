// The five articles of relative quantification: their names and fields, the frozen OkayToDelete (7176), the
// negative-failure list made once.

#include "analysis/relquant/model/impRelQuantArticles.h"
#include "foundation/testsupport/ErrorNo.h"

#include <gtest/gtest.h>

namespace RelQuantTests {

using namespace BaseRuntime;
using namespace RelQuantModel;
using Rtl::Intf;
using TnTest::ErrorNoOf;

namespace {
template <class I, class T, class... A>
Intf<I> NewArticle(A&&... args) {
    return Intf<I>(static_cast<I*>(Rtl::New<T>(std::forward<A>(args)...)));
}
} // namespace

// OkayToDelete can be written freely until Handled is set; from then on the setter raises 7176 and
// leaves the value alone.
TEST(RelQuantArticles, OkayToDeleteIsFrozenOnceHandled) {
    auto article = NewArticle<IRelQuantInvalidPairingsArticle, TRelQuantInvalidPairingsArticle>("RelQuant", "InvalidPairings");
    Intf<IPubArticle> pub = Rtl::Supports<IPubArticle>(article);
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->GetAuthor(), "RelQuant");
    EXPECT_EQ(pub->GetName(), "InvalidPairings");
    EXPECT_FALSE(article->GetHandled());
    EXPECT_FALSE(article->GetOkayToDelete());
    article->SetOkayToDelete(true);
    EXPECT_TRUE(article->GetOkayToDelete());
    article->SetHandled(true);
    try {
        article->SetOkayToDelete(false);
        // Reached only if the setter returns normally. An exception of another type passes the
        // catch below and is reported by gtest as a failure.
        FAIL() << "no exception";
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        EXPECT_EQ(e.ErrorNo(), 7176);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(e.Message()), "Article is already handled. Cannot change OkayToDelete.");
    }
    // The refused write of false must not have got through, so the true set before Handled is
    // still there.
    EXPECT_TRUE(article->GetOkayToDelete());
    // Writing the value already held is refused too: the check depends on Handled, not on whether
    // the value would change.
    EXPECT_EQ(ErrorNoOf([&] { article->SetOkayToDelete(true); }), 7176);
    EXPECT_FALSE(article->GetAnalysis());
}

TEST(RelQuantArticles, TheNegativeFailureListIsMadeOnceAndEmpty) {
    auto article = NewArticle<IRelQuantNegativeFailureArticle, TRelQuantNegativeFailureArticle>("RelQuant", "InvalidNegatives", 3u);
    EXPECT_EQ(Rtl::Supports<IPubArticle>(article)->GetArticleType(), 3u);
    Intf<INegativeSampleInfoList> list = article->GetSampleInfo();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 0);
    // The entry goes in through the first pointer and is read back through new getter calls, so a
    // getter that made a new list each time would fail here. The second argument, 17, is the
    // sample position.
    list->AddSample(1, 17);
    EXPECT_EQ(article->GetSampleInfo().get(), list.get());
    EXPECT_EQ(article->GetSampleInfo()->GetItems(0)->GetSamplePosition(), 17);
}

TEST(RelQuantArticles, FieldsStartAsMadeAndKeepWhatIsWritten) {
    auto ext = NewArticle<IRQExternalRefArticle, TRQExternalRefArticle>("RelQuant", "SelectRefExp");
    EXPECT_FALSE(ext->GetHandled());
    EXPECT_FALSE(ext->GetSelected());
    EXPECT_FALSE(ext->GetSubset());
    ext->SetProgramNo(2);
    ext->SetHandled(true);
    EXPECT_EQ(ext->GetProgramNo(), 2);
    EXPECT_TRUE(ext->GetHandled());

    auto curve = NewArticle<IRelQuantStdCurveWarning, TRelQuantStdCurveWarning>("RelQuant", "Warnings");
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(curve->GetQuantNames(), nullptr);
    EXPECT_EQ(curve->GetQuantNames()->Count(), 0);
    // The name is added through one getter call and read through the next, which works only if
    // both reach the same list.
    curve->GetQuantNames()->Add("HBV");
    EXPECT_EQ(curve->GetQuantNames()->Strings(0), "HBV");
    EXPECT_FALSE(curve->GetHandled());

    // This constructor takes the error description between the name and the article type.
    auto pair = NewArticle<IRelQuantAutoPairWarning, TRelQuantAutoPairWarning>("RelQuant", "PairWarnings",
                                                                             "No reference samples.", 5u);
    EXPECT_EQ(pair->GetErrorDescription(), "No reference samples.");
    EXPECT_EQ(Rtl::Supports<IPubArticle>(pair)->GetArticleType(), 5u);
    EXPECT_EQ(Rtl::Supports<IPubArticle>(pair)->GetName(), "PairWarnings");
    EXPECT_FALSE(pair->GetHandled());
    pair->SetHandled(true);
    EXPECT_TRUE(pair->GetHandled());
}

} // namespace RelQuantTests
