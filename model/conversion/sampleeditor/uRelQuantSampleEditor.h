/*
 * Declares the relative-quantification form of a typed target sibling, which adds a sample type,
 * and a sample module that adds a RefExpPath text. Both forward the base interfaces to their
 * parent classes. The sample type is one field that can be read as a member or an ordinal; a valid
 * ordinal ends in SetSampleType, which reports the change.
 */
#pragma once
// The relative-quantification sibling and sample module of the older sample editor.

#include "model/conversion/sampleeditor/impSampleEditor.h"

namespace SampleEditConversion {

class TRelQuantSampleSibling : public TEMTypedTargetSibling, public IRelQuantSampleSibling {
    TN_CLASS(TRelQuantSampleSibling, TEMTypedTargetSibling, IRelQuantSampleSibling)
    TN_FORWARD_IINTERFACE(TEMTypedTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    TRelQuantDataTypeOld GetSampleType() override { return FSampleType; }
    void SetSampleType(TRelQuantDataTypeOld value) override;
    std::uint8_t GetSampleTypeOrd() override { return FSampleType; }
    // An ordinal outside the enumeration (an unknown stored name) is ignored.
    void SetSampleTypeOrd(std::uint8_t value) override;
    const Rtl::TTypeInfo* GetSampleTypeInfo() override { return Rtl::TypeInfo<TRelQuantDataTypeOld>(); }
    void SetSampleTypeName(const std::string& value) override;
    static std::string TranslateOldName(const std::string& name);

protected:
    void DoClear(bool notify, bool deep) override;

private:
    // The same value that DoClear restores, so a new and a cleared sibling agree.
    TRelQuantDataTypeOld FSampleType = dtTarget;
};

class TRelQuantSampleModule : public TEMSampleModule, public IRelQuantSampleModule {
    TN_CLASS(TRelQuantSampleModule, TEMSampleModule, IRelQuantSampleModule)
    TN_FORWARD_IINTERFACE(TEMSampleModule)
public:
    std::string GetRefExpPath() override { return FRefExpPath; }
    void SetRefExpPath(const std::string& value) override;
    // Load and save use the same RefExpID key and both call the base first; a change to one must
    // be made in the other.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FRefExpPath;
};

} // namespace SampleEditConversion
