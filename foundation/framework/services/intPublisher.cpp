/*
 * Keeps a list of handlers per event name, matched without regard to letter case, and calls them
 * directly in subscription order. SimpleEvent makes an article through RequestAbstract and passes
 * it to Submit, which walks a copy of the list. The copy shares its THandler objects with the
 * stored list, so an Active flag cleared by Unsubscribe is seen by a walk already under way.
 */
#include "foundation/framework/services/intPublisher.h"

#include "platform/rtl/Forms.h"

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;

bool TPublisher1::TCaseLess::operator()(const std::string& a, const std::string& b) const {
    return CompareText(a, b) < 0;
}

void TPublisher1::Subscribe(const std::string& eventName, TArticleDeliveryEvent handler) {
    FEvents[eventName].push_back(std::make_shared<THandler>(THandler{handler, true}));
}

// A handler subscribed twice holds two entries; one call removes the earlier and the other still
// fires.
int TPublisher1::Unsubscribe(const std::string& eventName, TArticleDeliveryEvent handler) {
    auto it = FEvents.find(eventName);
    if (it == FEvents.end()) return -1;
    THandlers& handlers = it->second;
    auto found = std::find_if(handlers.begin(), handlers.end(),
                              [&](const std::shared_ptr<THandler>& h) { return h->Handler == handler; });
    if (found == handlers.end()) return -1;
    int index = static_cast<int>(found - handlers.begin());
    (*found)->Active = false;
    handlers.erase(found);
    return index;
}

void TPublisher1::Submit(const std::string& eventName, TArticle* article) {
    // Frees the article on every way out, including an exception the catch below does not take.
    struct TFreeArticle {
        TArticle* Article;
        ~TFreeArticle() {
            if (Article) Article->Free();
        }
    } owner{article};
    if (!article) return;
    article->SetEventName(eventName);
    auto it = FEvents.find(eventName);
    if (it == FEvents.end()) return;
    // Handlers that unsubscribe meanwhile are passed by; those added meanwhile wait for the next article.
    THandlers handlers = it->second;
    for (const std::shared_ptr<THandler>& h : handlers) {
        if (!h->Active) continue;
        try {
            h->Handler(article);
        } catch (const Rtl::Exception&) {
            Application()->ShowException(std::current_exception());
        }
    }
}

TArticle* TPublisher1::RequestAbstract(TClass articleClass) {
    if (!articleClass) return nullptr;
    if (!articleClass->InheritsFrom(TArticle::StaticClass())) throw EInvalidCast(Messages::InvalidCast);
    return static_cast<TArticle*>(articleClass->Create());
}

// A null class yields a null article, which Submit ignores.
void TPublisher1::SimpleEvent(const std::string& eventName, TClass articleClass) {
    Submit(eventName, RequestAbstract(articleClass));
}

} // namespace BaseRuntime
