#pragma once
// The contracts of content providers (language-dependent texts and views) and their errors. The controller looks
// a providing service up; no service of this system provides content, so the contracts carry their identities
// and nothing more.

#include "foundation/framework/system/uNelkoSystem.h"

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(EContentError, ENelkoException);
TN_DECLARE_EXCEPTION(ELangTypeNotFound, EContentError);
TN_DECLARE_EXCEPTION(ELangNotFound, EContentError);
TN_DECLARE_EXCEPTION(EElementNotFound, EContentError);

struct IContentProvider : Rtl::IInterface {
    TN_INTERFACE(IContentProvider, "{4C6B2E90-7D13-4A58-B1E2-9F0A3C5D7E01}");
};
struct IBaseContent : Rtl::IInterface {
    TN_INTERFACE(IBaseContent, "{4C6B2E91-7D13-4A58-B1E2-9F0A3C5D7E01}");
};
struct IContentEditor : Rtl::IInterface {
    TN_INTERFACE(IContentEditor, "{4C6B2E92-7D13-4A58-B1E2-9F0A3C5D7E01}");
};
struct IContentType : Rtl::IInterface {
    TN_INTERFACE(IContentType, "{4C6B2E93-7D13-4A58-B1E2-9F0A3C5D7E01}");
};
struct IContentTypes : Rtl::IInterface {
    TN_INTERFACE(IContentTypes, "{4C6B2E94-7D13-4A58-B1E2-9F0A3C5D7E01}");
};
struct IViewContent : Rtl::IInterface {
    TN_INTERFACE(IViewContent, "{4C6B2E95-7D13-4A58-B1E2-9F0A3C5D7E01}");
};

// One language a provider offers.
struct TLanguageEntry {};

// Articles of the older publisher: the language, or the showing of element ids, changed.
class TLangChangeArticle : public TArticle {
    TN_CLASS(TLangChangeArticle, TArticle)
public:
    TLangChangeArticle() = default;
};
class TLangShowElementIDChangeArticle : public TArticle {
    TN_CLASS(TLangShowElementIDChangeArticle, TArticle)
public:
    TLangShowElementIDChangeArticle() = default;
};

} // namespace BaseRuntime
