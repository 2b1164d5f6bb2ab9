/*
 * Runs the history's SQL over one libpq connection, either one statement at a time or queued in a
 * pipeline whose answers are read later. Each statement is prepared on first use and then called
 * by name with text parameters. The synchronous calls empty the pipeline first, since libpq
 * refuses them in pipeline mode and the callbacks of earlier writes must have run. A failed
 * statement therefore may surface from a later call than the one that sent it. Database failures
 * are thrown as StoreAway, an unreadable password file or a lock already held as StoreRefused.
 */
#include "lab/record/PostgresConnection.h"

#include "lab/record/HistoryStore.h"

#include <libpq-fe.h>

#include <fstream>
#include <memory>

namespace kxsys::lab::record {
namespace {

struct ResultFree {
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A trailing carriage return is dropped so that a file with Windows line ends works. An empty file
// gives an empty password, which the constructor treats as none.
std::string firstLine(const std::string &path) {
    std::ifstream file(path);
    if (!file)
        throw StoreRefused("cannot read the database password file " + path);
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// libpq's messages end in a newline and may span several lines; the end is trimmed first so it
// does not turn into trailing spaces.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// The advisory lock's key: the root's name hashed (FNV-1a) under a prefix of the history's own.
int64_t lockKey(const std::string &root) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : "kxsys history " + root) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // PostgreSQL's advisory locks take a signed bigint, so the same 64 bits are passed on and the
    // key may be negative.
    return static_cast<int64_t>(hash);
}

// Texts of the parameters, and pointers to them (null for NULL), as libpq takes them.
struct ParameterTexts {
    // Both vectors get their full size at once: growing texts would move the strings and leave the
    // pointers dangling. The object must outlive the libpq call that reads values.
    explicit ParameterTexts(const std::vector<SqlValue> &parameters) : texts(parameters.size()), values(parameters.size()) {
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (const int64_t *n = std::get_if<int64_t>(&parameters[i]))
                texts[i] = std::to_string(*n);
            else if (const std::string *s = std::get_if<std::string>(&parameters[i]))
                texts[i] = *s;
            else
                continue;
            values[i] = texts[i].c_str();
        }
    }
    std::vector<std::string> texts;
    std::vector<const char *> values;
};

// A command without rows gives an empty vector. NULL becomes an empty optional, distinct from an
// empty text, and the values are copied out before the result is cleared.
std::vector<SqlRow> rowsOf(const PGresult *result) {
    std::vector<SqlRow> rows(static_cast<size_t>(PQntuples(result)));
    const int columns = PQnfields(result);
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(result, static_cast<int>(r), c))
                rows[r][static_cast<size_t>(c)].emplace(PQgetvalue(result, static_cast<int>(r), c),
                                                        static_cast<size_t>(PQgetlength(result, static_cast<int>(r), c)));
    }
    return rows;
}

// Statements in the pipeline before its answers are read: bounds what waits in the buffers.
constexpr size_t kLongestPipeline = 256;

} // namespace

PostgresConnection::PostgresConnection(const std::string &uri, const std::string &passwordFile) : name_(uri) {
    const std::string password = passwordFile.empty() ? std::string() : firstLine(passwordFile);
    // With the final argument 1 libpq expands dbname as a URI. The password comes after it and so
    // overrides one in the URI; without a password the null key ends the list there.
    const char *keys[] = {"dbname", password.empty() ? nullptr : "password", nullptr};
    const char *values[] = {uri.c_str(), password.empty() ? nullptr : password.c_str(), nullptr};
    connection_ = PQconnectdbParams(keys, values, 1);
    // The destructor does not run when a constructor throws, so the connection has to be released
    // here.
    try {
        if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK)
            fail("cannot connect");
        // libpq would otherwise print the server's notices to stderr.
        PQsetNoticeProcessor(connection_, [](void *, const char *) {}, nullptr);
        script("SET client_min_messages = warning");
    } catch (...) {
        PQfinish(connection_); // a failed connection is an allocation too
        throw;
    }
}

PostgresConnection::~PostgresConnection() {
    // A pipeline left unread (an exception on the way) goes with the connection.
    PQfinish(connection_);
}

void PostgresConnection::fail(const std::string &what) {
    throw StoreAway(name_ + ": " + what + ": " +
                    oneLine(connection_ != nullptr ? PQerrorMessage(connection_) : "out of memory"));
}

// The cache goes by the pointer, not the text, so sql must be a constant that keeps its address
// and content; a reused buffer would get the earlier statement. Names count up with the map, kx0,
// kx1 and so on, and stay unique because nothing is erased. Must be called outside the pipeline.
const std::string &PostgresConnection::preparedName(const char *sql) {
    auto found = prepared_.find(sql);
    if (found != prepared_.end())
        return found->second;
    const std::string name = "kx" + std::to_string(prepared_.size());
    Result prepared(PQprepare(connection_, name.c_str(), sql, 0, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        fail("cannot prepare");
    return prepared_.emplace(sql, name).first->second;
}

std::vector<SqlRow> PostgresConnection::run(const char *sql, const std::vector<SqlValue> &parameters) {
    flushSent();
    const std::string &name = preparedName(sql);
    const ParameterTexts texts(parameters);
    Result result(PQexecPrepared(connection_, name.c_str(), static_cast<int>(texts.values.size()), texts.values.data(),
                                 nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        fail("cannot run a statement");
    return rowsOf(result.get());
}

// done runs when the answers are read: at the 256th queued statement, or at the next call that
// flushes. It may be empty if the rows do not matter.
void PostgresConnection::send(const char *sql, const std::vector<SqlValue> &parameters,
                              std::function<void(std::vector<SqlRow> &&)> done) {
    if (prepared_.find(sql) == prepared_.end()) {
        flushSent(); // preparing is a round trip of its own, outside the pipeline
        preparedName(sql);
    }
    if (!inPipeline_) {
        if (PQenterPipelineMode(connection_) != 1)
            fail("cannot pipeline");
        inPipeline_ = true;
    }
    const ParameterTexts texts(parameters);
    if (PQsendQueryPrepared(connection_, prepared_[sql].c_str(), static_cast<int>(texts.values.size()),
                            texts.values.data(), nullptr, nullptr, 0) != 1) {
        flushSent();
        fail("cannot send a statement");
    }
    // Queued after a successful send, which keeps sent_ in step with the answers to come.
    sent_.push_back(std::move(done));
    if (sent_.size() >= kLongestPipeline)
        flushSent();
}

void PostgresConnection::flushSent() {
    if (!inPipeline_)
        return;
    std::string failure;
    // The sync makes the server answer everything queued and marks where the answers end.
    if (PQpipelineSync(connection_) != 1)
        failure = "cannot end the pipeline";
    // Every statement's results, each followed by a null; then the sync point.
    while (failure.empty() && !sent_.empty()) {
        Result result(PQgetResult(connection_));
        if (!result) {
            failure = "the server did not answer";
            break;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // Reading stops at the first failure, so the message names the cause and not the
            // aborted statements after it.
            failure = status == PGRES_PIPELINE_ABORTED ? "a statement before failed" : PQresultErrorMessage(result.get());
            break;
        }
        // Taken off the queue before it is called; the connection is still in pipeline mode while
        // it runs.
        std::function<void(std::vector<SqlRow> &&)> done = std::move(sent_.front());
        sent_.pop_front();
        if (done)
            done(rowsOf(result.get()));
        Result end(PQgetResult(connection_)); // the null after a statement's results
    }
    // Drain to the sync point (after a failure the rest answer "aborted").
    for (int guard = 0; guard < 100000; ++guard) {
        Result result(PQgetResult(connection_));
        if (result && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC)
            break;
        if (!result && PQstatus(connection_) == CONNECTION_BAD)
            break;
    }
    // Pipeline mode is left before the failure is thrown, so that the caller can still run a
    // rollback.
    sent_.clear();
    PQexitPipelineMode(connection_);
    inPipeline_ = false;
    if (!failure.empty())
        throw StoreAway(name_ + ": " + oneLine(failure + " " + PQerrorMessage(connection_)));
}

// PQexec takes several statements in one text, stops at the first that fails and returns the last
// result, so checking one status is enough.
void PostgresConnection::script(const char *sql) {
    flushSent();
    Result result(PQexec(connection_, sql));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail("cannot run");
}

void PostgresConnection::lockRecorder(const std::string &root) {
    static const char kTryLock[] = "SELECT pg_try_advisory_lock($1)";
    // Answers at once instead of waiting for the holder; the boolean arrives as the text "t" or
    // "f".
    const std::vector<SqlRow> rows = run(kTryLock, {lockKey(root)});
    if (rows.empty() || !rows[0][0] || *rows[0][0] != "t")
        throw StoreRefused(name_ + ": the root '" + root + "' is being recorded by another kxsys lab --record");
}

} // namespace kxsys::lab::record
