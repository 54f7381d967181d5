#pragma once
// The older, name-only publisher: handlers subscribe to an event name; a submitted article is handed to each of
// them and then freed by the publisher, which owns it from its submission on.

#include "foundation/framework/system/uNelkoSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BaseRuntime {

using TArticleDeliveryEvent = Rtl::TMethod<void(TArticle* anArticle)>;

struct IPublisher1 : Rtl::IInterface {
    TN_INTERFACE(IPublisher1, "{2F6D3B12-7C41-4E8A-A5D2-1B9E4C7F3A01}");
    // Submits a new article of the class under the event name.
    virtual void SimpleEvent(const std::string& eventName, Rtl::TClass articleClass) = 0;
    virtual void Subscribe(const std::string& eventName, TArticleDeliveryEvent handler) = 0;
    // Hands the article to every handler of the event, then frees it (also when there is none, or on failure).
    virtual void Submit(const std::string& eventName, TArticle* article) = 0;
    // Removes the first equal handler (same object and operation); the index it had, -1 when there was none.
    virtual int Unsubscribe(const std::string& eventName, TArticleDeliveryEvent handler) = 0;
    // A new article of the class (a TArticle descendant, else Rtl::EInvalidCast); null for no class.
    virtual TArticle* RequestAbstract(Rtl::TClass articleClass) = 0;
};

class TPublisher1 : public TNelkoIntfRoot, public IPublisher1 {
    TN_CLASS(TPublisher1, TNelkoIntfRoot, IPublisher1)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TPublisher1() = default;

    void SimpleEvent(const std::string& eventName, Rtl::TClass articleClass) override;
    void Subscribe(const std::string& eventName, TArticleDeliveryEvent handler) override;
    void Submit(const std::string& eventName, TArticle* article) override;
    int Unsubscribe(const std::string& eventName, TArticleDeliveryEvent handler) override;
    TArticle* RequestAbstract(Rtl::TClass articleClass) override;

    int EventCount() const { return static_cast<int>(FEvents.size()); }

private:
    struct THandler {
        TArticleDeliveryEvent Handler;
        bool Active = true;
    };
    using THandlers = std::vector<std::shared_ptr<THandler>>;
    struct TCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, THandlers, TCaseLess> FEvents;
};

} // namespace BaseRuntime
