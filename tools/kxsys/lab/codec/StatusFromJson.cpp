/*
 * Reads a station's status from JSON parser events, keeping wanted members as they pass instead of
 * building a tree. Each key is remembered until its value arrives; the value is then stored
 * according to that key and the depth, 1 inside the status and 2 inside its expert object.
 * Containers of no interest are only counted until they close. A callback that returns false ends
 * the parse, and after a full parse the result is checked for state and since.
 */
#include "lab/codec/StatusFromJson.h"

#include "report/JsonOutput.h"
#include "text/TerminalText.h"

namespace kxsys::lab {
namespace {

class StatusReader final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return scalar(nullptr); }
    bool boolean(bool) override { return scalar(std::string_view()); }
    bool number_integer(number_integer_t) override { return scalar(std::string_view()); }
    bool number_unsigned(number_unsigned_t value) override {
        // Only a non-negative whole number arrives here, so "devices": -1 or 2.5 leaves the count
        // unset without refusing the status.
        if (skipping_ == 0 && depth_ == 1 && key_ == "devices")
            status_.devices = static_cast<size_t>(value);
        return scalar(std::string_view());
    }
    bool number_float(number_float_t, const string_t &) override { return scalar(std::string_view()); }
    bool binary(binary_t &) override { return false; }
    bool string(string_t &value) override {
        text_.assign(value); // the parser's buffer keeps its room for the next text
        // An empty string and a non-text scalar both reach scalar() as an empty view; this flag
        // tells them apart.
        isText_ = true;
        const bool kept = scalar(std::string_view(text_));
        isText_ = false;
        return kept;
    }

    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t &value) override {
        key_.assign(value);
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

    std::optional<StationStatus> result(std::string &why) {
        // A null state passes the parse without setting stateText_, so it is refused here, as is a
        // missing one. The status is moved out at the end, so a reader gives its result once.
        if (!stateText_ || !sawSince_) {
            why = "not a station's status";
            return std::nullopt;
        }
        if (*stateText_ != "online" && *stateText_ != "offline") {
            why = "not a station's status (state '" + terminalText(*stateText_, 64) + "')";
            return std::nullopt;
        }
        status_.online = *stateText_ == "online";
        return std::move(status_);
    }

private:
    bool open(bool object) {
        // Once skipping starts, each inner container adds one: an unknown "x": [{}] takes
        // skipping_ through 1, 2, 1 and 0, while depth_ stays 1.
        if (skipping_ > 0 || depth_ >= 2) {
            ++skipping_;
            return true;
        }
        if (depth_ == 0) {
            depth_ = 1;
            return object; // the status itself is an object
        }
        if (object && key_ == "expert") {
            depth_ = 2;
            return true;
        }
        // These two must be scalars; a container in their place makes the payload no status.
        if (key_ == "state" || key_ == "since")
            return false;
        ++skipping_;
        return true;
    }

    bool close() {
        if (skipping_ > 0)
            --skipping_;
        else
            --depth_;
        return true;
    }

    // text: the scalar when it is a string; nullptr: JSON null; empty view: any other scalar.
    bool scalar(std::nullptr_t) {
        // A null since counts as present but stores no time, which tells a will from a payload
        // that lacks the member.
        if (skipping_ == 0 && depth_ == 1 && key_ == "since")
            sawSince_ = true;
        return depth_ > 0;
    }
    bool scalar(std::string_view) {
        if (depth_ == 0)
            return false;
        if (skipping_ > 0)
            return true;
        if (depth_ == 1 && key_ == "state") {
            if (!isText_)
                return false;
            stateText_ = std::move(text_);
        } else if (depth_ == 1 && key_ == "since") {
            if (!isText_)
                return false;
            status_.since = std::move(text_);
            sawSince_ = true;
        } else if (depth_ == 1 && isText_) {
            // Values of another type are passed over, so a number under "host" leaves it empty.
            if (std::string *member = textMember(key_))
                *member = std::move(text_);
        } else if (depth_ == 2 && isText_ && key_ == "name") {
            status_.expertName = std::move(text_);
        } else if (depth_ == 2 && isText_ && key_ == "version") {
            status_.expertVersion = std::move(text_);
        }
        return true;
    }

    // The status's other text members, by name; nullptr for one it does not keep.
    std::string *textMember(const std::string &name) {
        if (name == "session")
            return &status_.session;
        if (name == "instance")
            return &status_.instance;
        if (name == "started")
            return &status_.started;
        if (name == "host")
            return &status_.host;
        if (name == "replaces")
            return &status_.replaces;
        return nullptr;
    }

    StationStatus status_;
    std::optional<std::string> stateText_;
    std::string key_;
    std::string text_;
    bool isText_ = false;
    bool sawSince_ = false;
    int depth_ = 0;
    int skipping_ = 0;
};

} // namespace

std::optional<StationStatus> readStationStatus(std::string_view payload, std::string &why) {
    StatusReader reader;
    // The final true asks for the whole payload to be one JSON value, so text after the closing
    // brace is refused.
    if (!Json::sax_parse(payload.begin(), payload.end(), &reader, nlohmann::json::input_format_t::json, true)) {
        why = "not a station's status";
        return std::nullopt;
    }
    return reader.result(why);
}

} // namespace kxsys::lab
