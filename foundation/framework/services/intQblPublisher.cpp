/*
 * Delivers articles to handlers that are filed per author. Subscribe adds to the author's list
 * and, unless the name is "*", gives the pair of author and article name a type id with a
 * subscriber count, which Unsubscribe lowers again. Publish finds the author, copies the list and
 * calls the matching handlers. FAuthors ignores letter case while FTypeIds and article names are
 * compared exactly, so "Lab" and "LAB" share one list but get separate ids.
 */
#include "foundation/framework/services/intQblPublisher.h"

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;

// ---- TPubArticle

TPubArticle::TPubArticle(const std::string& author, const std::string& articleName, std::uint32_t articleType)
    : FAuthor(author), FArticleName(articleName), FArticleType(articleType) {}

void TPubArticle::InitArticle(const std::string& author, const std::string& articleName,
                              std::uint32_t articleType) {
    FAuthor = author;
    FArticleName = articleName;
    FArticleType = articleType;
}

Intf<IPubArticle> TPubArticle::CreateArticle(TClass articleClass, const std::string& author,
                                             const std::string& articleName, std::uint32_t articleType) {
    // A null class raises too; the inheritance test is what makes the cast below valid.
    if (!articleClass || !articleClass->InheritsFrom(TPubArticle::StaticClass()))
        throw EInvalidCast(Messages::InvalidCast);
    auto* article = static_cast<TPubArticle*>(articleClass->Create());
    // The reference is taken before InitArticle, a virtual that descendants extend, so an
    // exception there does not leave the article without an owner.
    Intf<IPubArticle> result(static_cast<IPubArticle*>(article));
    article->InitArticle(author, articleName, articleType);
    return result;
}

// ---- TPublisher

bool TPublisher::TCaseLess::operator()(const std::string& a, const std::string& b) const {
    return CompareText(a, b) < 0;
}

TPublisher::~TPublisher() = default;

int TPublisher::FindType(const std::string& author, const std::string& articleName) const {
    auto it = FTypeIds.find({author, articleName});
    return it == FTypeIds.end() ? -1 : it->second;
}

// Ids count up from 1 and are not reused, which leaves 0 for "no type" and -1 for "not found".
// FTypes and FTypeIds must be filled together, as names are looked up in one and counts in the
// other.
int TPublisher::FindOrAddType(const std::string& author, const std::string& articleName) {
    int id = FindType(author, articleName);
    if (id >= 0) return id;
    id = FNextTypeId++;
    FTypes[id] = TArticleType{author, articleName, 0};
    FTypeIds[{author, articleName}] = id;
    return id;
}

int TPublisher::SubscriberCount(int articleType) const {
    auto it = FTypes.find(articleType);
    return it == FTypes.end() ? -1 : it->second.SubscriberCount;
}

int TPublisher::RegisterArticleType(const std::string& author, const std::string& articleName) {
    if (articleName == "*") return -1;
    return FindOrAddType(author, articleName);
}

int TPublisher::Subscribe(const std::string& author, const std::string& articleName, TArticleHandler handler) {
    // Indexing creates a null pointer for a new author, hence the check that follows.
    std::shared_ptr<TAuthorEntry>& entry = FAuthors[author];
    if (!entry) entry = std::make_shared<TAuthorEntry>();
    int result = -1;
    if (articleName == "*") {
        ++entry->WildcardCount;
    } else {
        result = FindOrAddType(author, articleName);
        ++FTypes[result].SubscriberCount;
    }
    entry->Subscriptions.push_back(std::make_shared<TSubscription>(TSubscription{articleName, handler, true}));
    return result;
}

void TPublisher::Unsubscribe(const std::string& author, const std::string& articleName, TArticleHandler handler) {
    auto entryIt = FAuthors.find(author);
    if (entryIt == FAuthors.end()) return;
    std::shared_ptr<TAuthorEntry> entry = entryIt->second;
    auto& subs = entry->Subscriptions;
    auto found = std::find_if(subs.begin(), subs.end(), [&](const TSubscriptionRef& s) {
        return s->ArticleName == articleName && s->Handler.Data() == handler.Data();
    });
    // The counts follow the subscriptions actually removed: a count that fell short of them would let a
    // delivery stop before it reached every subscriber.
    if (found != subs.end()) {
        (*found)->Active = false;
        subs.erase(found);
        if (articleName == "*") {
            --entry->WildcardCount;
        } else {
            int id = FindType(author, articleName);
            if (id >= 0) --FTypes[id].SubscriberCount;
        }
    }
    // Dropping the emptied entry keeps AuthorCount to authors with subscriptions. A Publish under
    // way holds its own reference to the entry.
    if (subs.empty()) FAuthors.erase(entryIt);
}

// Turns the id back into the names it was registered with; an unknown id does nothing.
void TPublisher::UnsubscribeType(int articleType, TArticleHandler handler) {
    auto it = FTypes.find(articleType);
    if (it == FTypes.end()) return;
    TArticleType type = it->second;
    Unsubscribe(type.Author, type.ArticleName, handler);
}

// Uses the same name matching as Publish, so the two must change together.
bool TPublisher::HasSubscribers(const std::string& author, const std::string& articleName) {
    auto entryIt = FAuthors.find(author);
    if (entryIt == FAuthors.end()) return false;
    for (const TSubscriptionRef& sub : entryIt->second->Subscriptions)
        if (sub->Active && (sub->ArticleName == articleName || sub->ArticleName == "*")) return true;
    return false;
}

int TPublisher::Publish(IPubArticle* article) {
    if (!article) return 0;
    Intf<IPubArticle> keep(article); // a handler may drop the publisher's caller's last reference
    // Both names are copied before any handler runs, so the matching stays fixed during the walk.
    std::string author = article->GetAuthor();
    std::string articleName = article->GetName();
    if (author.empty() || articleName.empty())
        throw EViPublisher("Published article must have both non-blank author and article names!");
    auto entryIt = FAuthors.find(author);
    if (entryIt == FAuthors.end()) return 0;
    // The walk runs over the subscriptions as they were when it began; those unsubscribed meanwhile are passed
    // by, those added meanwhile wait for the next article.
    std::shared_ptr<TAuthorEntry> entry = entryIt->second;
    std::vector<TSubscriptionRef> subscriptions = entry->Subscriptions;

    // A registered type lets the walk stop once every subscriber of that name has been called. The number is
    // taken from the subscriptions themselves, so subscribers of the author under another letter case (a type
    // of its own) are reached too.
    int limit = -1;
    // A wildcard subscriber would be called without being in the count below, so one such
    // subscription rules the limit out.
    if (article->GetArticleType() != 0 && entry->WildcardCount == 0 &&
        FTypes.count(static_cast<int>(article->GetArticleType())) != 0) {
        // With subscriptions A, A, B, B and an article named A the limit is 2, and the walk breaks
        // on reaching the third. If a handler is unsubscribed meanwhile, the limit is not reached
        // and the walk simply runs to the end.
        limit = static_cast<int>(std::count_if(subscriptions.begin(), subscriptions.end(),
                                               [&](const TSubscriptionRef& s) { return s->ArticleName == articleName; }));
    }

    int called = 0;
    std::exception_ptr held;
    for (const TSubscriptionRef& sub : subscriptions) {
        if (limit >= 0 && called >= limit) break;
        if (!sub->Active) continue;
        if (sub->ArticleName != articleName && sub->ArticleName != "*") continue;
        // Counted before the call, so a handler that raises still counts towards the limit and the
        // result.
        ++called;
        try {
            sub->Handler(article);
        } catch (const Rtl::Exception&) {
            std::exception_ptr e = std::current_exception();
            // Only the first exception is held, and it is rethrown after the remaining handlers
            // have run. One that is not an Rtl::Exception ends the walk at once.
            if (FReraiseExceptions && !held) held = e;
            if (FOnReportedException) FOnReportedException(e);
        }
    }
    if (held) std::rethrow_exception(held);
    return called;
}

// Type 0 means no limit applies, so the whole list is walked.
int TPublisher::PublishSimple(const std::string& author, const std::string& articleName) {
    Intf<IPubArticle> article(static_cast<IPubArticle*>(New<TPubArticle>(author, articleName, 0)));
    return Publish(article.get());
}

Intf<IPublisher> CreatePublisher() { return Intf<IPublisher>(static_cast<IPublisher*>(New<TPublisher>())); }

} // namespace BaseRuntime
