#pragma once
// Articles and the publisher: parties tell each other about events by publishing articles that name their author
// and article name; subscribers register a handler for an author and an article name (or "*" for every article
// of the author) and are called at once, on the publishing thread, in the order they subscribed.

#include "foundation/base/objects/VodRoot30.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BaseRuntime {

struct IPubArticle : Rtl::IInterface {
    TN_INTERFACE(IPubArticle, "{2F6D3B10-7C41-4E8A-A5D2-1B9E4C7F3A01}");
    virtual void ChangeArticleType(std::uint32_t articleType) = 0;
    virtual std::string GetAuthor() = 0;
    virtual std::string GetName() = 0;
    // 0 for none; otherwise the id the publisher gave the article's type.
    virtual std::uint32_t GetArticleType() = 0;
};

// An article: author, article name and article type. Descendants carry data.
class TPubArticle : public TVodRoot, public IPubArticle {
    TN_CLASS(TPubArticle, TVodRoot, IPubArticle)
    TN_FORWARD_IINTERFACE(TVodRoot)
public:
    TPubArticle() = default;
    TPubArticle(const std::string& author, const std::string& articleName, std::uint32_t articleType = 0);

    // Sets author, name and type of an article made through its class reference (its parameterless
    // constructor); descendants that take more set it up here too.
    virtual void InitArticle(const std::string& author, const std::string& articleName, std::uint32_t articleType);
    // A new article of the class (a TPubArticle descendant, else Rtl::EInvalidCast) set up by InitArticle.
    static Rtl::Intf<IPubArticle> CreateArticle(Rtl::TClass articleClass, const std::string& author,
                                                const std::string& articleName, std::uint32_t articleType = 0);

    void ChangeArticleType(std::uint32_t articleType) override { FArticleType = articleType; }
    std::string GetAuthor() override { return FAuthor; }
    std::string GetName() override { return FArticleName; }
    std::uint32_t GetArticleType() override { return FArticleType; }

private:
    std::string FAuthor;
    std::string FArticleName;
    std::uint32_t FArticleType = 0;
};

using TArticleHandler = Rtl::TMethod<void(IPubArticle* aArticle)>;
// Told about every exception of the class library's exception class that a subscriber raised.
using TReportedExceptionEvent = Rtl::TMethod<void(const std::exception_ptr& aException)>;

// Raised by Publish for an article without author or article name.
TN_DECLARE_EXCEPTION(EViPublisher, Rtl::Exception);

struct IPublisher : Rtl::IInterface {
    TN_INTERFACE(IPublisher, "{2F6D3B11-7C41-4E8A-A5D2-1B9E4C7F3A01}");
    virtual TReportedExceptionEvent GetOnReportedException() = 0;
    virtual bool GetReraiseExceptions() = 0;
    // Delivers the article to the subscribers of its author and name; returns how many handlers were called.
    virtual int Publish(IPubArticle* article) = 0;
    virtual int PublishSimple(const std::string& author, const std::string& articleName) = 0;
    // The type id of (author, article name), made when new; -1 for "*".
    virtual int RegisterArticleType(const std::string& author, const std::string& articleName) = 0;
    virtual void SetOnReportedException(TReportedExceptionEvent value) = 0;
    virtual void SetReraiseExceptions(bool value) = 0;
    // Returns the type id, -1 for "*".
    virtual int Subscribe(const std::string& author, const std::string& articleName, TArticleHandler handler) = 0;
    // Removes the first subscription of the author with exactly that article name whose handler belongs to the
    // same object as the given one.
    virtual void Unsubscribe(const std::string& author, const std::string& articleName, TArticleHandler handler) = 0;
    virtual void UnsubscribeType(int articleType, TArticleHandler handler) = 0;
    // Whether an article of that author and name would reach any handler now: an author with many small
    // changes to announce may skip making articles nobody hears.
    virtual bool HasSubscribers(const std::string& author, const std::string& articleName) = 0;
};

class TPublisher : public TVodRoot, public IPublisher {
    TN_CLASS(TPublisher, TVodRoot, IPublisher)
    TN_FORWARD_IINTERFACE(TVodRoot)
public:
    TPublisher() = default;
    ~TPublisher() override;

    TReportedExceptionEvent GetOnReportedException() override { return FOnReportedException; }
    bool GetReraiseExceptions() override { return FReraiseExceptions; }
    int Publish(IPubArticle* article) override;
    int PublishSimple(const std::string& author, const std::string& articleName) override;
    int RegisterArticleType(const std::string& author, const std::string& articleName) override;
    void SetOnReportedException(TReportedExceptionEvent value) override { FOnReportedException = value; }
    void SetReraiseExceptions(bool value) override { FReraiseExceptions = value; }
    int Subscribe(const std::string& author, const std::string& articleName, TArticleHandler handler) override;
    void Unsubscribe(const std::string& author, const std::string& articleName, TArticleHandler handler) override;
    void UnsubscribeType(int articleType, TArticleHandler handler) override;
    bool HasSubscribers(const std::string& author, const std::string& articleName) override;

    // For inspection: the subscriber count of a type id (-1 when not registered) and the authors with
    // subscriptions.
    int SubscriberCount(int articleType) const;
    int AuthorCount() const { return static_cast<int>(FAuthors.size()); }

private:
    struct TSubscription {
        std::string ArticleName;
        TArticleHandler Handler;
        bool Active = true; // false once unsubscribed, so a delivery under way passes it by
    };
    using TSubscriptionRef = std::shared_ptr<TSubscription>;
    struct TAuthorEntry {
        int WildcardCount = 0;
        std::vector<TSubscriptionRef> Subscriptions;
    };
    struct TArticleType {
        std::string Author;
        std::string ArticleName;
        int SubscriberCount = 0;
    };
    struct TCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    int FindType(const std::string& author, const std::string& articleName) const;
    int FindOrAddType(const std::string& author, const std::string& articleName);

    std::map<std::string, std::shared_ptr<TAuthorEntry>, TCaseLess> FAuthors;
    std::map<int, TArticleType> FTypes;                          // by type id
    std::map<std::pair<std::string, std::string>, int> FTypeIds; // exact (author, article name)
    int FNextTypeId = 1;
    bool FReraiseExceptions = false;
    TReportedExceptionEvent FOnReportedException;
};

// A new publisher of its own (user-interface packages keep private ones).
Rtl::Intf<IPublisher> CreatePublisher();

} // namespace BaseRuntime
