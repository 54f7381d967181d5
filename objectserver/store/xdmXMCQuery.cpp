// The query engine of the XML metadata cache: a query document of comparisons and set operators becomes one
// SQL statement per comparison over a value table; the identifier sets are combined in memory. The values of a
// query travel as statement parameters; the SQL text holds only the engine's own words, table names and
// parameter names.

#include "objectserver/store/xdmXMC.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/containers/tcHash.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/store/xdmError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <cmath>
#include <set>

namespace Vantor4 {

using BaseRuntime::ItcError;
using BaseRuntime::IxmlReader;
using Rtl::Intf;
namespace X = BaseRuntime::tcXML;

namespace {

// The order carries meaning twice: OperatorOf casts an index of its name list to this type, and
// TranslateNode takes everything below opAnd for a comparison. A new comparison has to go before
// opAnd and at the same place in the name list.
enum TOperator : std::int32_t { opEq, opGe, opLe, opNe, opGt, opLt, opLike, opAnd, opOr, opDiff, opNone };

// The match is exact and case-sensitive: "like" is found at index 6, which is opLike, while "LIKE"
// gives opNone and is rejected by TranslateNode.
TOperator OperatorOf(const std::string& name) {
    static const char* const names[] = {"eq", "ge", "le", "ne", "gt", "lt", "like", "and", "or", "diff"};
    for (std::int32_t i = 0; i < 10; ++i)
        if (name == names[i]) return static_cast<TOperator>(i);
    return opNone;
}

// So many link identifiers go into one statement.
constexpr std::size_t LinkBatch = 500;

Intf<ItcError> BadQuery(const std::string& detail) { return CoxdmError::CreateInstance(E_XDM_BadQuery, detail); }

// No record at all counts as no failure. A mere warning from the XML parser already stops the
// query, since the range starts at esWarning.
bool QueryFailed(ItcError* error) {
    return error && error->GetSeverity() >= BaseRuntime::esWarning && error->GetSeverity() <= BaseRuntime::esFatal;
}

// The statement is escaped because it can hold "<", "<=" or "<>", which would break the result
// document.
std::string Sql(const std::string& statement) { return X::BuildXMLNode("sql", BaseRuntime::tcUtil::StrToXML(statement, false, false)); }

} // namespace

// What the translation of one query node leaves behind. A set operator fills just the operator,
// the set and the XML; a comparison also fills the SQL parts. The set exists from the start, so a
// translation can assign into it directly.
struct TxdpXMLMetadataCache::TChild {
    std::int32_t Operator = opNone;
    std::string OperatorSQL;
    std::string EntryIdentifier;
    std::string Condition;
    std::string ValueTable;
    std::string ValueSQL;
    std::string Alias;
    Intf<ItcStringSet> ResultSet = CotcStringSet::CreateInstance();
    std::string ResultXML;
    std::string Statement;
};

// Works depth first: both operands are run against the database and held as complete identifier
// sets before they are combined, even when the first one is empty. overLinks goes down unchanged,
// so a whole tree yields either link or entity identifiers. On false, error is set and child is
// not to be used.
bool TxdpXMLMetadataCache::TranslateNode(const Intf<IxmlReader>& node, bool overLinks, TChild& child,
                                         Intf<ItcError>& error) {
    if (!node || !node->GetIsValid()) {
        error = BadQuery("ParseXMLQuery: No XML node to operate on (malformed query).");
        return false;
    }
    const std::string name = node->GetTagName();
    child.Operator = OperatorOf(name);
    if (child.Operator == opNone) {
        error = BadQuery("\"" + name + "\" is not a valid operator.");
        return false;
    }
    if (child.Operator < opAnd) return TranslateComparison(node, overLinks, child, error);

    const std::int32_t count = node->GetChildCount();
    if (count < 2) {
        error = BadQuery("Not enough data for join operation! (Must have exactly two child nodes.)");
        return false;
    }
    if (count > 2) {
        error = BadQuery("Too much data for join operation! (Must have exactly two child nodes.)");
        return false;
    }
    TChild first, second;
    if (!TranslateNode(node->GetChild(0), overLinks, first, error)) return false;
    if (!TranslateNode(node->GetChild(1), overLinks, second, error)) return false;
    switch (child.Operator) {
    case opAnd: child.ResultSet = CotcStringSet::Intersection(first.ResultSet.get(), second.ResultSet.get()); break;
    case opOr: child.ResultSet = CotcStringSet::Union(first.ResultSet.get(), second.ResultSet.get()); break;
    // Just opDiff can arrive here, as comparisons and opNone have returned above. The operand
    // order matters for it: with {a, b, c} first and {b} second, {a, c} remains.
    default: child.ResultSet = CotcStringSet::Difference(first.ResultSet.get(), second.ResultSet.get()); break;
    }
    // The XML of both operands is nested in front of the combined set, so the result document
    // shows how each step of the query came out.
    child.ResultXML = X::BuildXMLNode(name, first.ResultXML + second.ResultXML + child.ResultSet->AsXML());
    return true;
}

// Needs FByUID to be loaded, which Query does before it translates. The checks run in a fixed
// order: entry, value conversion, operator, like on a non-text type, null. A like with an
// unconvertible value on a numeric entry therefore reports the conversion.
bool TxdpXMLMetadataCache::TranslateComparison(const Intf<IxmlReader>& node, bool overLinks, TChild& child,
                                               Intf<ItcError>& error) {
    std::string tag, value;
    bool isNull = true;
    for (Intf<IxmlReader> c = node->First(); c && c->GetIsValid(); c = node->Next()) {
        if (c->GetTagName() == "tag" && tag.empty()) tag = Rtl::Trim(c->GetValue());
        // The first value element decides, even an empty one: it gives an empty string to compare
        // with. The comparison is with null when there is no value element at all.
        if (c->GetTagName() == "value" && isNull) {
            value = Rtl::Trim(c->GetValue());
            isNull = false;
        }
    }
    Intf<IxdmXMLMetadataEntry> entry = Rtl::Supports<IxdmXMLMetadataEntry>(FByUID->GetValue(tag));
    if (!entry) {
        error = BadQuery("Cache entry \"" + tag + "\" is not a valid metadata ID.");
        return false;
    }
    const TxdmLMetadataType type = entry->CacheType();
    child.ValueTable = xdmXMCEntry::ValueTable(type);
    child.Alias = xdmXMCEntry::TableAlias(type);
    child.EntryIdentifier = Rtl::IntToStr(entry->EntryId());

    // The value goes to the database as the parameter "value"; ValueSQL names it.
    TtcNames names{"xmc"};
    // Names and values are matched by position, so both lists have to grow together. A null
    // comparison sends just "xmc", because its SQL holds the word null and no :value.
    TtcValues values{entry->EntryId()};
    if (isNull) {
        child.ValueSQL = "null";
    } else {
        bool converted = true;
        switch (type) {
        case ctText: {
            std::string lower = Sys::AnsiLowerCase(value);
            // Lowering comes first, then the wildcards are translated: "Ab*_1" becomes "ab*_1" and
            // then "ab%\_1". The column is compared as stored, without a lower() in the SQL.
            if (child.Operator == opLike) lower = xdmXMC::LikePattern(lower);
            names.push_back("value");
            values.push_back(lower);
            break;
        }
        case ctNumeric: {
            double number = 0;
            // The isfinite test keeps an infinity or NaN out of the statement, should the
            // conversion accept one.
            converted = Rtl::TryStrToFloat(value, number) && std::isfinite(number);
            names.push_back("value");
            values.push_back(number);
            break;
        }
        case ctDateTime: {
            Intf<BaseRuntime::ItcDateTime> when = BaseRuntime::CotcDateTime::CreateInstance();
            when->SetAsISO8601(value);
            converted = when->HasValue();
            // The asterisk goes with the date/time value in the name list; the SQL text still
            // calls the parameter :value.
            names.push_back("*value");
            values.push_back(when);
            break;
        }
        }
        if (!converted) {
            error = BadQuery("Could not convert search value to SQL. Halting rather than return unepexected "
                             "results. Offending value=\"" +
                             value + "\" of type \"" + xdmXMCEntry::TypeName(type) + "\".");
            return false;
        }
        child.ValueSQL = ":value";
    }
    switch (child.Operator) {
    // In SQL, "= null" and "<> null" are never true, so a missing value needs "is" and "is not".
    case opEq: child.OperatorSQL = isNull ? "is" : "="; break;
    case opGe: child.OperatorSQL = ">="; break;
    case opLe: child.OperatorSQL = "<="; break;
    case opNe: child.OperatorSQL = isNull ? "is not" : "<>"; break;
    case opGt: child.OperatorSQL = ">"; break;
    case opLt: child.OperatorSQL = "<"; break;
    case opLike: child.OperatorSQL = "like"; break;
    default: error = BadQuery("Cannot decipther operator"); return false;
    }
    if (child.Operator == opLike && type != ctText) {
        error = BadQuery("One may not perform a LIKE operator on non-string data.");
        return false;
    }
    // Comes after the switch because the message quotes OperatorSQL. An ordering or a like against
    // null could match no row, so it is refused instead of answered with an empty set.
    if (isNull && child.Operator != opEq && child.Operator != opNe) {
        error = BadQuery("One may not compare " + child.OperatorSQL + " with NULL.");
        return false;
    }
    // "\" escapes the wildcards of the value, so that "%", "_" and "\" in it match themselves.
    const std::string escape = child.Operator == opLike && !isNull ? " escape '\\'" : "";
    // For eq on a text entry this gives "(xmct.cached_value = :value and xmct.xmc_id=:xmc)";
    // without a value it gives "(xmct.cached_value is null and xmct.xmc_id=:xmc)".
    child.Condition = "(" + child.Alias + ".cached_value " + child.OperatorSQL + " " + child.ValueSQL + escape +
                      " and " + child.Alias + ".xmc_id=:xmc)";
    const std::string owner = overLinks ? "link" : "entity";
    // The inner join finds owners that have a row for the entry, so "is null" matches a stored
    // null and not an absent row. One data row may have several values: with "a" and "b" stored,
    // ne "a" still finds the owner through "b". The distinct keeps such an owner from being listed
    // twice.
    child.Statement = "select distinct uuid from " + owner + " inner join " + child.ValueTable + " " + child.Alias +
                      " on " + owner + ".data_id=" + child.Alias + ".data_id where " + child.Condition;
    try {
        Intf<ItcQuery> q = Db()->Query(child.Statement, names, values);
        child.ResultSet->AssignFromQuery(q.get(), 0, true);
    } catch (const std::exception&) {
        // The record quotes the statement, which shows parameter names and not the values searched
        // for.
        error = CoxdmError::CreateInstance(E_XDP_SQLFail, "Query engine failure.", child.Statement);
        return false;
    }
    child.ResultXML = X::BuildXMLNode("result", Sql(child.Statement) + child.ResultSet->AsXML());
    return true;
}

// Runs the query under b over entities and the one under data over links, then keeps the links
// whose end B is among the entities. Just the first child of either node is used; a missing one is
// reported as a malformed query by TranslateNode.
bool TxdpXMLMetadataCache::TranslateLink(const Intf<IxmlReader>& dataNode, const Intf<IxmlReader>& bNode,
                                         TChild& child, Intf<ItcError>& error) {
    TChild entities, links;
    if (!TranslateNode(bNode->First(), false, entities, error)) return false;
    if (!TranslateNode(dataNode->First(), true, links, error)) return false;

    // The links of the link set whose end B is in the entity set. An empty set on either side answers with an
    // empty result; the links are asked for in batches, each identifier a parameter.
    std::vector<std::string> found;
    std::string statements;
    if (!entities.ResultSet->IsEmpty() && !links.ResultSet->IsEmpty()) {
        const std::vector<std::string> entityIds = entities.ResultSet->GetStrings();
        const std::set<std::string> wanted(entityIds.begin(), entityIds.end());
        const std::vector<std::string> linkIds = links.ResultSet->GetStrings();
        // With 1200 links the batches are 0-499, 500-999 and 1000-1199. Parameter numbers start
        // again in each batch, so link 1000 is :l0 of the third statement.
        for (std::size_t start = 0; start < linkIds.size(); start += LinkBatch) {
            const std::size_t end = std::min(linkIds.size(), start + LinkBatch);
            TtcNames names;
            TtcValues values;
            std::string list;
            for (std::size_t i = start; i < end; ++i) {
                const std::string name = "l" + std::to_string(i - start);
                list += (i > start ? ", :" : ":") + name;
                names.push_back(name);
                values.push_back(linkIds[i]);
            }
            // End B is fetched and compared in memory, so the size of the entity set adds nothing
            // to the statement.
            const std::string statement = "select link.uuid, link.b from link where link.uuid in (" + list + ")";
            // The joined text is for the result document; the batches are executed one by one.
            if (!statements.empty()) statements += ";\n";
            statements += statement;
            try {
                Intf<ItcQuery> q = Db()->Query(statement, names, values);
                for (q->First(); !q->GetEof(); q->Next())
                    if (wanted.count(Rtl::Trim(q->GetFields()->Fields(1)->AsString())))
                        found.push_back(Rtl::Trim(q->GetFields()->Fields(0)->AsString()));
            } catch (const std::exception&) {
                error = CoxdmError::CreateInstance(E_XDP_SQLFail, "Query engine failure.", statement);
                return false;
            }
        }
    }
    child.Statement = statements;
    child.ResultSet->Assign(found);
    child.ResultXML = X::BuildXMLNode(
        "link", X::BuildXMLNode("data", links.ResultXML) + X::BuildXMLNode("b", entities.ResultXML) +
                    X::BuildXMLNode("result", Sql(statements) + child.ResultSet->AsXML()));
    return true;
}

// Holds the pass lock from before the entries are loaded until it returns, so the engine cannot
// change the value tables between the statements of one query. With wait it blocks until a running
// pass ends; without it, a busy engine or a taken lock is answered with E_XDM_QueryBusy.
void TxdpXMLMetadataCache::Query(const std::string& queryXML, bool wait, std::string& resultXML,
                                 Intf<ItcError>& error, std::vector<std::string>& ids, bool& isEntityQuery) {
    resultXML.clear();
    ids.clear();
    isEntityQuery = false;
    error = nullptr;
    std::unique_lock pass(FEngine->PassLock(), std::defer_lock);
    if (wait) {
        pass.lock();
    } else if (FEngine->IsBusy() || !pass.try_lock()) {
        error = CoxdmError::CreateInstance(E_XDM_QueryBusy);
        return;
    }
    try {
        LoadEntries();
        Intf<BaseRuntime::IxmlRoot> root = BaseRuntime::CoxmlRoot::CreateInstance(queryXML, true);
        Intf<ItcError> parsed = root->GetError();
        if (QueryFailed(parsed.get())) {
            error = BadQuery("Malformed XML: " + parsed->GetMessage());
            return;
        }
        Intf<IxmlReader> top = root->GetReader()->First();
        TChild child;
        bool ok;
        // A missing top node takes the entity branch on purpose: TranslateNode then reports it as
        // a malformed query.
        if (!top || !top->GetIsValid() || top->GetTagName() != "link") {
            isEntityQuery = true;
            ok = TranslateNode(top, false, child, error);
        } else {
            Intf<IxmlReader> data, b;
            // The first data and the first b count, in either order; other children are ignored.
            for (Intf<IxmlReader> c = top->First(); c && c->GetIsValid(); c = top->Next()) {
                if (!data && c->GetTagName() == "data") data = c;
                if (!b && c->GetTagName() == "b") b = c;
            }
            if (!data) {
                error = BadQuery("Malformed query: \"link\" node must have \"data\" child node.");
                return;
            }
            if (!b) {
                error = BadQuery("Malformed query: \"link\" node must have \"b\" child node.");
                return;
            }
            ok = TranslateLink(data, b, child, error);
        }
        if (!ok) {
            isEntityQuery = false;
            return;
        }
        resultXML = child.ResultXML;
        ids = child.ResultSet->GetStrings();
        // Success sets a record too, so callers have to look at what error says and not at whether
        // it is null.
        error = CoxdmError::CreateInstance(S_XDM_QueryOK);
    } catch (const std::exception& e) {
        resultXML.clear();
        ids.clear();
        isEntityQuery = false;
        error = CoxdmError::CreateInstance(E_XDP_UnknownException, e.what());
    }
}

} // namespace Vantor4
