/*
 * Builds a new store database from the schema script linked into the library. SplitScript cuts the
 * script into single statements, and CreateStoreDatabase creates the database through the
 * connection and runs them in script order. The script is split before the database is created, so
 * a failure there leaves nothing behind. EnsureStoreDatabase does this only for a local name whose
 * file is not found.
 */
#include "objectserver/store/xdmSchema.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <filesystem>

namespace Vantor4 {

extern const char* const StoreSchemaText;
extern const std::size_t StoreSchemaTextSize;

namespace xdmSchema {

std::string SchemaText() { return std::string(StoreSchemaText, StoreSchemaTextSize); }

namespace {

// Only the text is folded to upper case, so the word must be passed in capitals. White space or
// the end of the text must follow it: "SETTINGS" does not match "SET".
bool StartsWithWord(const std::string& text, std::size_t pos, const char* word) {
    std::size_t i = 0;
    for (; word[i]; ++i)
        if (pos + i >= text.size() || std::toupper(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
    return pos + i >= text.size() || std::isspace(static_cast<unsigned char>(text[pos + i]));
}

} // namespace

// One pass that collects text until the terminator. Quotes and comments are tested first, so a ";"
// inside them ends nothing. After "SET TERM ^ ;" the terminator is "^", and a body may hold ";"
// until "SET TERM ; ^", itself ended by "^", restores it.
std::vector<std::string> SplitScript(const std::string& script) {
    std::vector<std::string> statements;
    std::string terminator = ";";
    std::string current;
    const std::size_t n = script.size();
    std::size_t i = 0;
    auto finish = [&] {
        std::string s = Rtl::Trim(current);
        current.clear();
        if (s.empty()) return;
        // SET TERM <new> <old>: a directive of the script, not a statement.
        if (StartsWithWord(s, 0, "SET") && s.size() > 3) {
            std::size_t p = 3;
            while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
            if (StartsWithWord(s, p, "TERM")) {
                std::string rest = Rtl::Trim(s.substr(p + 4));
                std::size_t end = 0;
                while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
                if (end > 0) terminator = rest.substr(0, end);
                return;
            }
        }
        statements.push_back(s);
    };
    while (i < n) {
        const char c = script[i];
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    // A doubled quote stands for the character itself: 'it''s' stays one literal.
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const std::size_t end = j < n ? j + 1 : n;
            current.append(script, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            const std::size_t j = script.find('\n', i);
            // Stops at the line break, which is then copied as white space between the words
            // around the comment.
            i = j == std::string::npos ? n : j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            const std::size_t j = script.find("*/", i + 2);
            i = j == std::string::npos ? n : j + 2;
            // The space keeps words apart that only the comment separated.
            current += ' ';
        } else if (script.compare(i, terminator.size(), terminator) == 0) {
            i += terminator.size();
            finish();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may lack a terminator; an empty rest is dropped.
    finish();
    return statements;
}

std::vector<std::string> SchemaStatements() { return SplitScript(SchemaText()); }

void CreateStoreDatabase(ItcDatabase* database, bool forcedWrites) {
    Rtl::Intf<ItcDatabaseCreation> creation = Rtl::Supports<ItcDatabaseCreation>(database);
    if (!creation) throw EDatabaseError("The connection cannot create a database");
    const std::vector<std::string> statements = SchemaStatements();
    creation->CreateDatabase(false);
    try {
        // Each statement on its own: the engine applies a table's definition only when it is committed.
        for (const std::string& s : statements) database->ExecuteScript({s});
        if (forcedWrites) creation->SetForcedWrites(true);
    } catch (...) {
        try {
            // A failure to drop is swallowed, so that the rethrow below passes on the error that
            // stopped the creation.
            creation->DropDatabase();
        } catch (...) {
        }
        throw;
    }
}

bool EnsureStoreDatabase(ItcDatabase* database) {
    if (!database) return false;
    const std::string name = database->GetDatabaseName();
    if (!TtcIBDatabase::IsLocalDatabaseName(name)) return false;
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) return false;
    CreateStoreDatabase(database);
    return true;
}

} // namespace xdmSchema
} // namespace Vantor4
