/*
 * Declares both sides of object conversion: the registry contract with its converter base class,
 * and the articles that carry a question to subscribers and the answer back in the same object.
 * For a registered pair, the Convert of a TObjectConverter descendant fills the target. On the
 * article route the manager sets the object, publishes the article and then reads the field a
 * subscriber may have written. A subscriber therefore has to answer within the publish call; a
 * later answer is not seen.
 */
#pragma once
// The process-wide registry of converters between model class ids, and the two articles through which
// importers ask whether an object needs converting and have it converted.

#include "foundation/framework/services/intQblPublisher.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModel {

TN_DECLARE_EXCEPTION(EObjectConversionManager, Rtl::Exception);
TN_DECLARE_EXCEPTION(EOCMDuplicateConverter, EObjectConversionManager);
TN_DECLARE_EXCEPTION(EOCMNoConverter, EObjectConversionManager);

// Made for one conversion and freed right after it.
class TObjectConverter : public Rtl::TObject {
    TN_CLASS(TObjectConverter, Rtl::TObject)
public:
    // The base version leaves target as it is; descendants override it. The target id lets one
    // class registered for several pairs tell which result is wanted. The target must not refer to
    // the converter itself, which is destroyed after the call.
    virtual void Convert(Rtl::IInterface* source, const std::string& targetClassId, Rtl::Intf<Rtl::IInterface>& target) {}
};

struct IConverterInfo : Rtl::IInterface {
    TN_INTERFACE(IConverterInfo, "{E1FB4DE6-4DE8-4695-BA8C-C83785933E98}");
    virtual Rtl::TClass GetConverterClass() = 0;
    virtual std::string GetFromClassId() = 0;
    virtual std::string GetToClassId() = 0;
    virtual void SetConverterClass(Rtl::TClass value) = 0;
    virtual void SetFromClassId(const std::string& value) = 0;
    virtual void SetToClassId(const std::string& value) = 0;
    // Both ids must be equal, case included, and in this direction: a pair from A to B does not
    // serve B to A.
    virtual bool Matches(const std::string& from, const std::string& to) = 0;
};

struct IObjectConversionManager : Rtl::IInterface {
    TN_INTERFACE(IObjectConversionManager, "{900ACEA5-3D37-428B-A120-E8B12284CF45}");
    virtual std::int32_t GetConverterCount() = 0;
    virtual bool GetConversionTargets(const std::string& fromClassId, Rtl::TStrings* targets) = 0;
    // Raises EOCMNoConverter when the exact pair is not registered. No chain is tried, so A to B
    // and B to C do not give A to C.
    virtual void Convert(const std::string& fromClassId, const std::string& toClassId, Rtl::IInterface* source,
                         Rtl::Intf<Rtl::IInterface>& target) = 0;
    // The result is nil when no subscriber supplies one, so callers have to check it.
    virtual void RequestConversion(Rtl::IInterface* source, Rtl::Intf<Rtl::IInterface>& result) = 0;
    virtual bool IsConversionNeeded(Rtl::IInterface* obj) = 0;
    // Raises EOCMDuplicateConverter for a pair already present; the first class stays until the
    // pair is unregistered.
    virtual void RegisterConverter(const std::string& fromClassId, const std::string& toClassId,
                                   Rtl::TClass converterClass) = 0;
    virtual void UnregisterConverter(const std::string& fromClassId, const std::string& toClassId) = 0;
};

struct IConversionQuery : Rtl::IInterface {
    TN_INTERFACE(IConversionQuery, "{3C5E7A90-1B2D-4F6E-8A0C-9D1E2F3A4B51}");
    virtual bool GetNeedsConversion() = 0;
    // (GetObject of the article names the article's own object; this is the object asked about.)
    virtual Rtl::Intf<Rtl::IInterface> GetQueryObject() = 0;
    virtual void SetNeedsConversion(bool value) = 0;
    virtual void SetQueryObject(Rtl::IInterface* value) = 0;
};

struct IConversionNeeded : Rtl::IInterface {
    TN_INTERFACE(IConversionNeeded, "{3C5E7A90-1B2D-4F6E-8A0C-9D1E2F3A4B52}");
    virtual Rtl::Intf<Rtl::IInterface> GetSource() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetResult() = 0;
    virtual void SetSource(Rtl::IInterface* value) = 0;
    virtual void SetResult(Rtl::IInterface* value) = 0;
};

inline constexpr const char* AUT_CONVERSION_MGR = "AUT_CONVERSION_MGR";
inline constexpr const char* CONVERSION_QUERY = "CONVERSION_QUERY";
inline constexpr const char* CONVERSION_NEEDED = "CONVERSION_NEEDED";

class TConversionQuery : public BaseRuntime::TPubArticle, public IConversionQuery {
    TN_CLASS(TConversionQuery, BaseRuntime::TPubArticle, IConversionQuery)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TConversionQuery() : TPubArticle(AUT_CONVERSION_MGR, CONVERSION_QUERY, 0) {}
    bool GetNeedsConversion() override { return FNeeds; }
    Rtl::Intf<Rtl::IInterface> GetQueryObject() override { return FObject; }
    void SetNeedsConversion(bool value) override { FNeeds = value; }
    void SetQueryObject(Rtl::IInterface* value) override { FObject = value; }

private:
    // False until a subscriber says otherwise, so a query nobody answers reads as no conversion
    // needed.
    bool FNeeds = false;
    Rtl::Intf<Rtl::IInterface> FObject;
};

class TConversionNeeded : public BaseRuntime::TPubArticle, public IConversionNeeded {
    TN_CLASS(TConversionNeeded, BaseRuntime::TPubArticle, IConversionNeeded)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TConversionNeeded() : TPubArticle(AUT_CONVERSION_MGR, CONVERSION_NEEDED, 0) {}
    Rtl::Intf<Rtl::IInterface> GetSource() override { return FSource; }
    Rtl::Intf<Rtl::IInterface> GetResult() override { return FResult; }
    void SetSource(Rtl::IInterface* value) override { FSource = value; }
    void SetResult(Rtl::IInterface* value) override { FResult = value; }

private:
    // Both hold references, so the source lives at least as long as the article and the result
    // outlasts the subscriber's own reference until the manager has read it.
    Rtl::Intf<Rtl::IInterface> FSource, FResult;
};

// The process-wide manager, made on first use.
Rtl::Intf<IObjectConversionManager> ConversionManager();

} // namespace BaseModel
