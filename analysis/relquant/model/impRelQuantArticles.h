/*
 * Keeps question and answer together in one object, so the data a publisher fills in and the reply
 * it later reads travel by the same article. Four of the five classes have a Handled flag that
 * starts false and is set through SetHandled; the negative-failure article has none and only
 * carries data. The flag is plain state, except in the invalid-pairings article, where it also
 * locks the answer. Author, name and type go straight to the TPubArticle base.
 */
#pragma once
// The articles through which relative quantification tells the user interface about problems: an external
// reference choice, pairings that became invalid, failed negative controls, standard-curve warnings and a
// failure of automatic pairing. Subscribers answer through the writable fields; the publisher reads them after.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "model/samples/impEMExperiment.h"

#include <memory>
#include <string>

namespace RelQuantModel {

// The answer consists of three independent values, experiment, subset and program number, and no
// setter checks the others or FHandled. A subscriber can therefore fill them in any order, before
// or after it marks the article handled.
class TRQExternalRefArticle : public BaseRuntime::TPubArticle, public IRQExternalRefArticle {
    TN_CLASS(TRQExternalRefArticle, BaseRuntime::TPubArticle, IRQExternalRefArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TRQExternalRefArticle() = default;
    TRQExternalRefArticle(const std::string& author, const std::string& name, std::uint32_t type = 0)
        : TPubArticle(author, name, type) {}
    bool GetHandled() override { return FHandled; }
    std::int32_t GetProgramNo() override { return FProgramNo; }
    Rtl::Intf<BaseModel::IEMExperiment> GetSelected() override { return FSelected; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override { return FSubset; }
    void SetHandled(bool value) override { FHandled = value; }
    void SetProgramNo(std::int32_t value) override { FProgramNo = value; }
    void SetSelected(BaseModel::IEMExperiment* value) override { FSelected = value; }
    void SetSubset(BaseModel::ISampleSubset* value) override { FSubset = value; }

private:
    bool FHandled = false;
    Rtl::Intf<BaseModel::IEMExperiment> FSelected;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    // Starts at 0, whereas TRelQuantExtRefProperty uses -1 for its unset program. The number alone
    // thus does not tell whether a subscriber has set it.
    std::int32_t FProgramNo = 0;
};

// The order of the answer matters: call SetOkayToDelete first and SetHandled(true) after it. In
// the reverse order SetOkayToDelete throws, even when the value would stay the same.
class TRelQuantInvalidPairingsArticle : public BaseRuntime::TPubArticle, public IRelQuantInvalidPairingsArticle {
    TN_CLASS(TRelQuantInvalidPairingsArticle, BaseRuntime::TPubArticle, IRelQuantInvalidPairingsArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TRelQuantInvalidPairingsArticle() = default;
    TRelQuantInvalidPairingsArticle(const std::string& author, const std::string& name, std::uint32_t type = 0)
        : TPubArticle(author, name, type) {}
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override { return FAnalysis; }
    bool GetHandled() override { return FHandled; }
    bool GetOkayToDelete() override { return FOkayToDelete; }
    void SetHandled(bool value) override { FHandled = value; }
    void SetOkayToDelete(bool value) override;
    void SetAnalysis(IRelQuantAnalysis* value) override { FAnalysis = value; }

private:
    bool FHandled = false;
    // Stays false until a subscriber agrees, so an article that nobody answers reads as a refusal
    // to delete.
    bool FOkayToDelete = false;
    Rtl::Intf<IRelQuantAnalysis> FAnalysis;
};

class TRelQuantNegativeFailureArticle : public BaseRuntime::TPubArticle, public IRelQuantNegativeFailureArticle {
    TN_CLASS(TRelQuantNegativeFailureArticle, BaseRuntime::TPubArticle, IRelQuantNegativeFailureArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TRelQuantNegativeFailureArticle() = default;
    TRelQuantNegativeFailureArticle(const std::string& author, const std::string& name, std::uint32_t type = 0)
        : TPubArticle(author, name, type) {}
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override { return FAnalysis; }
    // Made empty on first access; the same list afterwards.
    Rtl::Intf<INegativeSampleInfoList> GetSampleInfo() override;
    void SetAnalysis(IRelQuantAnalysis* value) override { FAnalysis = value; }

private:
    Rtl::Intf<IRelQuantAnalysis> FAnalysis;
    // Null until the first GetSampleInfo call, so code inside the class should go through the
    // getter instead of reading the field.
    Rtl::Intf<INegativeSampleInfoList> FSampleInfo;
};

// There is no setter for the names: they are added to the list that GetQuantNames returns.
class TRelQuantStdCurveWarning : public BaseRuntime::TPubArticle, public IRelQuantStdCurveWarning {
    TN_CLASS(TRelQuantStdCurveWarning, BaseRuntime::TPubArticle, IRelQuantStdCurveWarning)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TRelQuantStdCurveWarning() = default;
    TRelQuantStdCurveWarning(const std::string& author, const std::string& name, std::uint32_t type = 0)
        : TPubArticle(author, name, type) {}
    bool GetHandled() override { return FHandled; }
    // The article keeps ownership of the list. The raw pointer is valid only while the article
    // lives, and the caller must not delete it.
    Rtl::TStrings* GetQuantNames() override { return FQuantNames.get(); }
    void SetHandled(bool value) override { FHandled = value; }

private:
    // Created together with the article under either constructor, so GetQuantNames has a list to
    // return from the start, empty at first.
    std::unique_ptr<Rtl::TStringList> FQuantNames = std::make_unique<Rtl::TStringList>();
    bool FHandled = false;
};

class TRelQuantAutoPairWarning : public BaseRuntime::TPubArticle, public IRelQuantAutoPairWarning {
    TN_CLASS(TRelQuantAutoPairWarning, BaseRuntime::TPubArticle, IRelQuantAutoPairWarning)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TRelQuantAutoPairWarning() = default;
    // The description can be given only here, as there is no setter; an article made with the
    // default constructor reports an empty one. It stands before the type so that the type can
    // keep its default of 0.
    TRelQuantAutoPairWarning(const std::string& author, const std::string& name, const std::string& errorDescription,
                             std::uint32_t type = 0)
        : TPubArticle(author, name, type), FErrorDescription(errorDescription) {}
    bool GetHandled() override { return FHandled; }
    std::string GetErrorDescription() override { return FErrorDescription; }
    void SetHandled(bool value) override { FHandled = value; }

private:
    bool FHandled = false;
    std::string FErrorDescription;
};

} // namespace RelQuantModel
