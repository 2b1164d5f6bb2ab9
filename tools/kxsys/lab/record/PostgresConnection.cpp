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
    return static_cast<int64_t>(hash);
}

} // namespace

PostgresConnection::PostgresConnection(const std::string &uri, const std::string &passwordFile) : name_(uri) {
    const std::string password = passwordFile.empty() ? std::string() : firstLine(passwordFile);
    const char *keys[] = {"dbname", password.empty() ? nullptr : "password", nullptr};
    const char *values[] = {uri.c_str(), password.empty() ? nullptr : password.c_str(), nullptr};
    connection_ = PQconnectdbParams(keys, values, 1);
    try {
        if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK)
            fail("cannot connect");
        PQsetNoticeProcessor(connection_, [](void *, const char *) {}, nullptr);
        script("SET client_min_messages = warning");
    } catch (...) {
        PQfinish(connection_); // a failed connection is an allocation too
        throw;
    }
}

PostgresConnection::~PostgresConnection() { PQfinish(connection_); }

void PostgresConnection::fail(const std::string &what) {
    throw StoreAway(name_ + ": " + what + ": " +
                    oneLine(connection_ != nullptr ? PQerrorMessage(connection_) : "out of memory"));
}

std::vector<SqlRow> PostgresConnection::run(const char *sql, const std::vector<SqlValue> &parameters) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        const std::string name = "kx" + std::to_string(prepared_.size());
        Result prepared(PQprepare(connection_, name.c_str(), sql, 0, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            fail("cannot prepare");
        found = prepared_.emplace(sql, name).first;
    }
    std::vector<std::string> texts(parameters.size());
    std::vector<const char *> values(parameters.size(), nullptr);
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (const int64_t *n = std::get_if<int64_t>(&parameters[i]))
            texts[i] = std::to_string(*n);
        else if (const std::string *s = std::get_if<std::string>(&parameters[i]))
            texts[i] = *s;
        else
            continue;
        values[i] = texts[i].c_str();
    }
    Result result(PQexecPrepared(connection_, found->second.c_str(), static_cast<int>(values.size()), values.data(),
                                 nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        fail("cannot run a statement");
    std::vector<SqlRow> rows(static_cast<size_t>(PQntuples(result.get())));
    const int columns = PQnfields(result.get());
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(result.get(), static_cast<int>(r), c))
                rows[r][static_cast<size_t>(c)].emplace(PQgetvalue(result.get(), static_cast<int>(r), c),
                                                        static_cast<size_t>(PQgetlength(result.get(), static_cast<int>(r), c)));
    }
    return rows;
}

void PostgresConnection::script(const char *sql) {
    Result result(PQexec(connection_, sql));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail("cannot run");
}

void PostgresConnection::lockRecorder(const std::string &root) {
    static const char kTryLock[] = "SELECT pg_try_advisory_lock($1)";
    const std::vector<SqlRow> rows = run(kTryLock, {lockKey(root)});
    if (rows.empty() || !rows[0][0] || *rows[0][0] != "t")
        throw StoreRefused(name_ + ": the root '" + root + "' is being recorded by another kxsys lab --record");
}

} // namespace kxsys::lab::record
