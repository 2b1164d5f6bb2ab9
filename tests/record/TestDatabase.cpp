#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kxsys::lab::testing {
namespace {

const std::string kPostgresBin = "/usr/lib/postgresql/15/bin/";

std::string asPostgres(const std::string &command) {
    return geteuid() == 0 ? "runuser -u postgres -- " + command : command;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string writeScript(const std::string &statements) {
    const std::string path = testFolder() + "/statements.sql";
    std::ofstream(path) << statements << '\n';
    return path;
}

class SqliteDatabase final : public TestDatabase {
public:
    SqliteDatabase() : path_(testFolder() + "/history.db") {}
    std::string spec() const override { return path_; }
    std::string sql(const std::string &statements) const override {
        return shell("sqlite3 -batch -bail " + path_ + " < " + writeScript(statements));
    }
    Dialect dialect() const override { return Dialect::Sqlite; }

private:
    std::string path_;
};

class PostgresDatabase final : public TestDatabase {
public:
    PostgresDatabase() : name_(PostgresServer::instance().createDatabase()) {}
    std::string spec() const override { return PostgresServer::instance().uri(name_); }
    std::string sql(const std::string &statements) const override {
        return PostgresServer::instance().psql(name_, statements);
    }
    Dialect dialect() const override { return Dialect::Postgres; }

private:
    std::string name_;
};

} // namespace

std::string shell(const std::string &command) {
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

std::string testFolder() {
    char folder[] = "/tmp/kxsys-record-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    ::chmod(folder, 0755);
    return folder;
}

std::unique_ptr<TestDatabase> makeTestDatabase(Dialect dialect) {
    if (dialect == Dialect::Postgres)
        return std::make_unique<PostgresDatabase>();
    return std::make_unique<SqliteDatabase>();
}

PostgresServer &PostgresServer::instance() {
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() : folder_(testFolder()), port_(freePort()) {
    if (geteuid() == 0)
        shell("chown postgres:postgres " + folder_);
    shell(asPostgres(kPostgresBin + "initdb -D " + folder_ + "/data -A trust -U kxsys --no-sync > /dev/null"));
    start();
}

PostgresServer::~PostgresServer() {
    stop();
    std::system(("rm -rf " + folder_).c_str());
}

void PostgresServer::start() {
    shell(asPostgres(kPostgresBin + "pg_ctl -D " + folder_ + "/data -l " + folder_ + "/log -w -o \"-k " + folder_ +
                     " -p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1 -c fsync=off\" start > /dev/null"));
    running_ = true;
}

void PostgresServer::stop() {
    if (!running_)
        return;
    shell(asPostgres(kPostgresBin + "pg_ctl -D " + folder_ + "/data -w -m fast stop > /dev/null"));
    running_ = false;
}

void PostgresServer::restart() {
    stop();
    start();
}

std::string PostgresServer::uri(const std::string &database) const {
    return "postgresql://kxsys@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::createDatabase() {
    const std::string name = "history" + std::to_string(++databases_);
    psql("postgres", "CREATE DATABASE " + name);
    return name;
}

std::string PostgresServer::psql(const std::string &database, const std::string &statements) const {
    const std::string script = writeScript(statements);
    return shell(kPostgresBin + "psql -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + std::to_string(port_) +
                 " -U kxsys -d " + database + " -f " + script);
}

} // namespace kxsys::lab::testing
