/*
 * Holds the help text of the option and turns the values given for it into conditions, one for
 * each occurrence, by way of parseWhereCondition. The lookup uses the name held in the option
 * itself, so the spelling declared and the spelling read back stay the same.
 */
#include "filter/WhereOption.h"

namespace kxsys {

const CommandOption kWhereOption{"--where", true, R"(
  --where NAME=VALUE, --where NAME~=PATTERN
                   show only the devices whose property NAME has the value
                   VALUE, or a text that PATTERN matches; repeat it and every
                   condition must hold. NAME is a tag name as report prints it
                   (kTagVendorId) or a column of inventory (item, bus, vendor,
                   product, serial, location). VALUE is read as the tag's type
                   reads it: numbers exactly, in decimal or 0x hex; true or
                   false; texts without regard to case. vendor and product
                   take the name or the number, bus a name (pci, usb, ...) or
                   the class number, item any spelling of it. PATTERN is
                   found anywhere in the text, as grep finds a word, without
                   regard to case: * any run of characters, ? one character,
                   a leading ^ ties it to the start and a trailing $ to the
                   end (product~=logger, serial~='^01A2$').
)"};

// The first value that does not parse ends the loop with its exception and no partial list comes
// back. Without the option the list is empty.
std::vector<WhereCondition> whereConditions(const Invocation &invocation) {
    std::vector<WhereCondition> conditions;
    for (const std::string &text : invocation.values(kWhereOption.name))
        conditions.push_back(parseWhereCondition(text));
    return conditions;
}

} // namespace kxsys
