#include "SimTestSupport.h"

#include <cstring>
#include <string>

namespace {

using simtest::RecordingObserver;
using simtest::ScopedRegistration;
using simtest::SimTest;

struct Checked {
    int answer;
    std::string message;
};

// The length passed on is that of text, even when data points elsewhere; that lets a test hand
// over a longer buffer and claim only part of it. A size of 0 passes a null buffer and gives an
// empty message.
Checked check(const std::string &text, uint32_t size = 512, const char *data = nullptr) {
    // Filled with a non-zero byte, so that a terminator found when the message is read back was
    // written by the call and not left from the fill.
    std::string buffer(size, '\x7f');
    const int answer = vornSimCheckDeviceFile(data ? data : text.data(), static_cast<uint32_t>(text.size()),
                                              size == 0 ? nullptr : &buffer[0], size);
    return {answer, size == 0 ? std::string() : std::string(buffer.c_str())};
}

class DeviceFileCheckTest : public SimTest {};

TEST_F(DeviceFileCheckTest, AnswersTheKindOfFaultWithTheOneLineReason) {
    const struct {
        const char *text;
        int answer;
        const char *message; // the whole message, or its start where the parser's words follow
    } cases[] = {
        {R"({"devices": [{"values": {"id": 1}}]})", VORN_SIM_FILE_FITS, ""},
        {"{\"devices\": [\n  {\"codes\": }\n]}", VORN_SIM_FILE_NOT_JSON, "line 2, column 13: syntax error"},
        {"[]", VORN_SIM_FILE_BREAKS_FORM, "the file must hold an object"},
        {R"({"devices": {}})", VORN_SIM_FILE_BREAKS_FORM, "\"devices\" must be an array"},
        {R"({"devices": [{}, {"values": {"serail": 1}}]})", VORN_SIM_FILE_BREAKS_FORM,
         "devices[1]: values.serail: unknown attribute name (give a number or one of: "},
        {R"({"devices": [{"values": {"0": -1}}]})", VORN_SIM_FILE_BREAKS_FORM,
         "devices[0]: values.0: value -1 is not a number from 0 to 0xFFFFFFFF"},
        {R"({"devices": [{"values": {"id": 1}}, {"values": {"id": 2}}, {"values": {"0": "0x1"}}]})",
         VORN_SIM_FILE_BREAKS_FORM, "devices[0] and devices[2] both have id 0x00000001: each device needs an id of its own"},
    };
    for (const auto &c : cases) {
        const Checked checked = check(c.text);
        EXPECT_EQ(checked.answer, c.answer) << c.text;
        EXPECT_EQ(checked.message.rfind(c.message, 0), 0u) << c.text << " gave: " << checked.message;
        EXPECT_EQ(checked.message.find('\n'), std::string::npos) << c.text;
    }
}

TEST_F(DeviceFileCheckTest, ChecksWithoutTouchingTheDevices) {
    RecordingObserver inserted, removed;
    ScopedRegistration registration{&inserted, &removed};
    ASSERT_EQ(check(R"({"version": "0x01A0C000", "devices": [{"values": {"id": 7}}]})").answer, VORN_SIM_FILE_FITS);
    vornSimWaitIdle();
    EXPECT_EQ(inserted.count(), 0u);
    EXPECT_EQ(vornGetCurrentVersion(), VORN_SIM_DEFAULT_VERSION) << "a checked file's version is not taken";
}

TEST_F(DeviceFileCheckTest, TheMessageIsCutToTheBufferAtACharacterBoundary) {
    // "ü" is two bytes: a buffer that ends inside it gets the text before it.
    const std::string text = "{\"devices\": [{\"values\": {\"\xC3\xBC\": 1}}]}";
    const std::string whole = check(text).message;
    const size_t umlaut = whole.find("\xC3\xBC");
    ASSERT_NE(umlaut, std::string::npos) << whole;
    // One byte of the size goes to the terminator. With umlaut + 2 there is room for the text
    // before the ü and its first byte, so the half character is dropped; with umlaut + 3 both
    // bytes fit.
    EXPECT_EQ(check(text, static_cast<uint32_t>(umlaut + 2)).message, whole.substr(0, umlaut));
    EXPECT_EQ(check(text, static_cast<uint32_t>(umlaut + 3)).message, whole.substr(0, umlaut + 2));
    EXPECT_EQ(check(text, 1).message, "");
    EXPECT_EQ(check(text, 0).answer, VORN_SIM_FILE_BREAKS_FORM) << "no buffer: the answer alone";
}

TEST_F(DeviceFileCheckTest, ReadsExactlyTheLengthGiven) {
    const std::string complete = R"({"devices": []})";
    const std::string buffer = complete + "}, not terminated";
    EXPECT_EQ(check(complete, 512, buffer.data()).answer, VORN_SIM_FILE_FITS);
    // One byte less cuts off the closing brace. The brace is still next in the buffer, so a check
    // that read past its length would wrongly find the text complete.
    EXPECT_EQ(check(complete.substr(0, complete.size() - 1), 512, buffer.data()).answer, VORN_SIM_FILE_NOT_JSON);
}

TEST_F(DeviceFileCheckTest, ANullTextIsRefused) {
    EXPECT_EQ(vornSimCheckDeviceFile(nullptr, 0, nullptr, 0), -1);
}

} // namespace
