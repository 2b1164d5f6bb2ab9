// Choosing and checking the device file before the module is loaded.
#include "KxsysError.h"
#include "host/DeviceFile.h"
#include "host/Environment.h"
#include "host/ProgramLocation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace kxsys {
namespace {

// Exercises the check on a device file and the order in which its path is chosen, using real files
// written beside the test program. Tests create their files through write, which records each path
// for removal, and get the verdict through checkMessage, which turns a SetupError into text. The
// fixture saves the devices variable before a test and puts it back afterwards, because one test
// overwrites it for the whole process.
class DeviceFileTest : public ::testing::Test {
protected:
    void SetUp() override { savedEnvironment_ = environmentValue(kDevicesVariable); }
    void TearDown() override {
        setEnvironmentValue(kDevicesVariable, savedEnvironment_);
        for (const std::string &path : written_)
            std::remove(path.c_str());
    }

    std::string write(const std::string &name, const std::string &content) {
        const std::string path = joinPath(programDirectory(), "kxsys-unit-" + name);
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before a check opens it. Binary mode keeps '\n' as one byte.
        std::ofstream(path, std::ios::binary) << content;
        written_.push_back(path);
        return path;
    }

    // The SetupError text, or "" when the check passed.
    static std::string checkMessage(const std::string &path) {
        try {
            checkDeviceFile(path);
            return "";
        } catch (const SetupError &error) {
            return error.what();
        }
    }

private:
    std::string savedEnvironment_;
    std::vector<std::string> written_;
};

TEST_F(DeviceFileTest, AValidFilePasses) {
    EXPECT_EQ(checkMessage(write("good.json", R"({"devices": []})")), "");
}

TEST_F(DeviceFileTest, AMissingFileIsNamed) {
    const std::string path = joinPath(programDirectory(), "kxsys-unit-absent.json");
    EXPECT_EQ(checkMessage(path), "device file not found: " + path);
}

TEST_F(DeviceFileTest, ParseErrorsGiveTheLineAndColumnOfTheFault) {
    struct Case {
        const char *content;
        const char *position;
    } cases[] = {
        {"{\n  \"devices\": [\n  ]\n  ,\n}\n", "line 5, column 1"},  // '}' where a key belongs
        {"{\"devices\": [1 2]}", "line 1, column 16"},             // missing comma
        {"{\n\"a\": tru\n}", "line 2, column 9"},                   // broken literal, seen at the line end
        {"", "line 1, column 1"},                                 // empty file
    };
    for (const Case &c : cases) {
        // The same name serves all four cases, since opening the stream truncates what the
        // previous case wrote.
        const std::string path = write("bad.json", c.content);
        const std::string message = checkMessage(path);
        // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
        // parser's own wording free.
        EXPECT_EQ(message.rfind("device file " + path + " is not valid JSON: " + c.position + ": ", 0), 0u)
            << message;
    }
}

TEST_F(DeviceFileTest, TheCommandLineWinsOverTheEnvironmentWhichWinsOverTheBundledLab) {
    setEnvironmentValue(kDevicesVariable, "from-environment.json");
    EXPECT_EQ(chooseDeviceFile("given.json"), "given.json");
    EXPECT_EQ(chooseDeviceFile(""), "from-environment.json");
    // An empty value counts as no choice and falls through to the bundled file.
    setEnvironmentValue(kDevicesVariable, "");
    const std::string bundled = chooseDeviceFile("");
    EXPECT_NE(bundled.find("lab.json"), std::string::npos);
    EXPECT_EQ(checkMessage(bundled), "") << "the bundled lab must itself be valid";
}

TEST(TextPosition, CountsLinesAndColumnsFromOne) {
    EXPECT_EQ(positionOf("ab\ncd", 0).line, 1u);
    EXPECT_EQ(positionOf("ab\ncd", 4).line, 2u);
    EXPECT_EQ(positionOf("ab\ncd", 4).column, 2u);
    // An offset past the end is held to the end, so two characters give column 3.
    EXPECT_EQ(positionOf("ab", 99).column, 3u);
}

} // namespace
} // namespace kxsys
