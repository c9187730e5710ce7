/*
 * Turns a Configuration into its versioned JSON text and back, and into a plain listing for
 * people. Reading parses the text and checks the format string. It then fills a scratch
 * Configuration: ident, then mode and device_id, then each port through port_of, with kSettings
 * giving every register its key and range. Any refusal is thrown as a Refusal and caught in
 * Config_From_Json, so the caller's Configuration is replaced only when every check passed.
 * Writing goes the other way: port_json builds each port in kSettings order and layout prints the
 * tree, while the file functions put the path in front of each error.
 */
#include "config/config_file.h"

#include "platform/text_file.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <sstream>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// A refusal that names the key.
struct Refusal {
    // The whole message, already prefixed with the key's path, such as "tx1.commands[3] slave: 300
    // is outside 0-255".
    std::string text;
};

// where is the path prefix, "" at the top and "tx1." inside a port, so an absent key is refused
// as, for example, "tx1.baud: missing".
const json &member(const json &object, const std::string &key, const std::string &where)
{
    auto it = object.find(key);
    if (it == object.end())
        throw Refusal{where + key + ": missing"};
    return *it;
}

// Only a JSON integer passes: 3.0 or "3" is refused as not a whole number. The value is taken as
// long long before the inclusive range check, so 70000 against 0-65535 gives "...: 70000 is
// outside 0-65535" instead of wrapping.
int number(const json &object, const std::string &key, const std::string &where, int lo, int hi)
{
    const json &v = member(object, key, where);
    if (!v.is_number_integer())
        throw Refusal{where + key + ": not a whole number"};
    long long n = v.get<long long>();
    if (n < lo || n > hi)
        throw Refusal{where + key + ": " + std::to_string(n) + " is outside " + std::to_string(lo) + "-" +
                      std::to_string(hi)};
    return (int)n;
}

// A port's settings are its keys in the file, in the settings' order: the
// name after "tx1." ("baud", ..., "commands").
const char *key_in_port(const Setting &s)
{
    // "tx1.timeout" gives "timeout"; a name with no dot, such as "mode", comes back unchanged, so
    // the same helper serves the top-level keys.
    const char *dot = std::strchr(s.name, '.');
    return dot ? dot + 1 : s.name;
}

// A register setting's value under its key, within the setting's range.
int number_of_setting(const json &object, const Setting &s, const std::string &where)
{
    return number(object, key_in_port(s), where, s.lo, s.hi);
}

// An unknown key only adds a warning, never a refusal.
void unknown_keys(const json &object, std::initializer_list<const char *> known, const std::string &where,
                  std::vector<std::string> &warnings)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char *k : known)
            found |= it.key() == k;
        if (!found)
            warnings.push_back(where + it.key() + ": unknown key, ignored");
    }
}

// Unknown keys are found by asking Setting_Named for "tx1.<key>", so "commands" counts as known
// through the tx1.commands table setting. Registers are read before the rows, so a bad register is
// refused before any row is looked at.
void port_of(const json &root, int number, Configuration &c, std::vector<std::string> &warnings)
{
    std::string name = "tx" + std::to_string(number), where = name + ".";
    const json &p = member(root, name, "");
    if (!p.is_object())
        throw Refusal{name + ": not an object"};
    for (auto it = p.begin(); it != p.end(); ++it) {
        const Setting *s = Setting_Named((where + it.key()).c_str());
        if (!s)
            warnings.push_back(where + it.key() + ": unknown key, ignored");
    }
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].port == number && kSettings[i].kind == SETTING_REGISTER)
            Setting_Value(c, kSettings[i]) = number_of_setting(p, kSettings[i], where);
    PortConfig &port = Port_Of(c, number);
    const json &rows = member(p, "commands", where);
    if (!rows.is_array())
        throw Refusal{where + "commands: not a list"};
    // Exactly CONFIG_ROWS rows are accepted: a list with fewer or more is refused, not padded or
    // cut.
    if (rows.size() != (size_t)CONFIG_ROWS)
        throw Refusal{where + "commands: " + std::to_string(rows.size()) + " rows, not " +
                      std::to_string(CONFIG_ROWS)};
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string at = where + "commands[" + std::to_string(r + 1) + "]";
        const json &row = rows[r];
        if (!row.is_array() || row.size() != 4)
            throw Refusal{at + ": not [slave, function, address, count]"};
        const char *names[] = {"slave", "function", "address", "count"};
        int v[4];
        for (int i = 0; i < 4; ++i) {
            if (!row[(size_t)i].is_number_integer())
                throw Refusal{at + " " + names[i] + ": not a whole number"};
            long long n = row[(size_t)i].get<long long>();
            // The slave goes into one byte, so it is held to 0-255; function, address and count
            // get the 16-bit range here, and the function is then narrowed by Command_Function.
            int hi = i == 0 ? 255 : 65535;
            if (n < 0 || n > hi)
                throw Refusal{at + " " + names[i] + ": " + std::to_string(n) + " is outside 0-" + std::to_string(hi)};
            v[i] = (int)n;
        }
        if (!Command_Function(v[1]))
            throw Refusal{at + " function: " + std::to_string(v[1]) + " is not 0, 3, 4, 5, 6 or 16"};
        // Address and count are split high byte first: address 300 becomes bytes 1 and 44 (1 * 256
        // + 44), and count 10 becomes 0 and 10.
        port.commands[r] = {(uint8_t)v[0], (uint8_t)v[1], (uint8_t)(v[2] >> 8), (uint8_t)v[2],
                            (uint8_t)(v[3] >> 8), (uint8_t)v[3]};
    }
}

// A port as the file holds it: its registers by their keys, in the
// settings' order, then its 40 rows [slave, function, address, count].
ordered_json port_json(int number, const Configuration &c, std::vector<std::string> *warnings)
{
    // Builds the object port_of reads: register keys in kSettings order (baud, format, timeout,
    // interval), then "commands" added last.
    std::string name = "tx" + std::to_string(number);
    ordered_json port = ordered_json::object();
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].port == number && kSettings[i].kind == SETTING_REGISTER)
            port[key_in_port(kSettings[i])] = Setting_Value(c, kSettings[i]);
    ordered_json rows = ordered_json::array();
    const PortConfig &p = Port_Of(c, number);
    for (int r = 0; r < CONFIG_ROWS; ++r) {
        const CommandRow &row = p.commands[(size_t)r];
        // A function byte outside the known codes is written as 0; the warning appears only when
        // the caller passed a warnings list.
        int function = Config_Function_Code(row[1]);
        if (function != row[1] && warnings)
            warnings->push_back(name + ".commands[" + std::to_string(r + 1) + "]: function byte " +
                                std::to_string(row[1]) + " is no command the converter knows; kept as 0");
        // Joins the bytes back as port_of split them: bytes 1 and 44 give address 300.
        rows.push_back({row[0], function, row[2] * 256 + row[3], row[4] * 256 + row[5]});
    }
    port["commands"] = rows;
    return port;
}

// The file's layout: two spaces a level, and a list of plain values (a
// command row) on one line, "[1, 3, 0, 10]", so that a file reads and
// compares line by line.
void layout(std::string &out, const ordered_json &v, int depth)
{
    // in indents members one level deeper than the closing bracket: at depth 1, members get four
    // spaces and the bracket two. Empty objects and arrays fall to the last branch and print as {}
    // or [].
    std::string in((size_t)(depth + 1) * 2, ' '), here((size_t)depth * 2, ' ');
    if (v.is_object() && !v.empty()) {
        out += "{\n";
        size_t n = 0;
        for (auto it = v.begin(); it != v.end(); ++it) {
            // The key goes through dump so that its quotes and escapes are right.
            out += in + ordered_json(it.key()).dump() + ": ";
            layout(out, it.value(), depth + 1);
            out += ++n < v.size() ? ",\n" : "\n";
        }
        out += here + "}";
    } else if (v.is_array() && !v.empty() && !v.front().is_structured()) {
        // Only the first element is checked: an array that starts with a plain value prints on one
        // line, which is the shape of a command row.
        out += "[";
        for (size_t i = 0; i < v.size(); ++i)
            out += (i ? ", " : "") + v[i].dump();
        out += "]";
    } else if (v.is_array() && !v.empty()) {
        out += "[\n";
        for (size_t i = 0; i < v.size(); ++i) {
            out += in;
            layout(out, v[i], depth + 1);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += here + "]";
    } else {
        out += v.dump();
    }
}

// Bit 1 of the mode is Tx1 master and bit 2 is Tx2 master, as in Mode_Tx1_Master and
// Mode_Tx2_Master; any other value gets the last words.
const char *mode_words(int mode)
{
    switch (mode) {
    case 0: return "Tx1 slave, Tx2 slave";
    case 1: return "Tx1 master, Tx2 slave";
    case 2: return "Tx1 slave, Tx2 master";
    case 3: return "Tx1 master, Tx2 master";
    default: return "unknown to this program";
    }
}

}  // namespace

int Config_Function_Code(int byte)
{
    return Command_Function(byte) ? byte : 0;
}

std::string Config_To_Json(const Configuration &c, std::vector<std::string> *warnings)
{
    // ordered_json keeps insertion order, so the file always starts with format and ident, then
    // mode, device_id, tx1 and tx2.
    ordered_json doc = {{"format", CONFIG_FORMAT}, {"ident", c.ident}};
    for (const char *name : {"mode", "device_id"})
        doc[name] = Setting_Value(c, *Setting_Named(name));
    doc["tx1"] = port_json(1, c, warnings);
    doc["tx2"] = port_json(2, c, warnings);
    std::string out;
    layout(out, doc, 0);
    return out + "\n";
}

bool Config_From_Json(const std::string &text, Configuration &c, std::string &error,
                      std::vector<std::string> &warnings)
{
    // Warnings are gathered here and handed to the caller only at the end, so a refused text adds
    // none.
    std::vector<std::string> found;
    try {
        // Malformed text makes parse throw a json::exception, which is reported below as not valid
        // JSON.
        json root = json::parse(text);
        if (!root.is_object())
            throw Refusal{"the file is not a JSON object"};
        // The format is checked first, so a file of another format is refused before any
        // unknown-key warning is made.
        const json &format = member(root, "format", "");
        if (!format.is_string() || format.get<std::string>() != CONFIG_FORMAT)
            throw Refusal{std::string("format: not \"") + CONFIG_FORMAT + "\""};
        unknown_keys(root, {"format", "ident", "mode", "device_id", "tx1", "tx2"}, "", found);
        // Everything is read into read and copied to c only after both ports have passed, which
        // leaves c untouched on any refusal.
        Configuration read;
        read.ident = number(root, "ident", "", 0, 255);
        for (const char *name : {"mode", "device_id"})
            Setting_Value(read, *Setting_Named(name)) = number_of_setting(root, *Setting_Named(name), "");
        port_of(root, 1, read, found);
        port_of(root, 2, read, found);
        c = read;
    } catch (const Refusal &r) {
        error = r.text;
        return false;
    } catch (const json::exception &e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    warnings.insert(warnings.end(), found.begin(), found.end());
    return true;
}

bool Config_Load_File(const std::string &path, Configuration &c, std::string &error,
                      std::vector<std::string> &warnings)
{
    std::string text;
    int r = Text_File_Read(path, text, CONFIG_FILE_MAX);
    // Text_File_Read's result is taken as 0 for a file that cannot be read, negative for one over
    // the limit, and positive otherwise.
    if (r == 0) {
        error = path + ": cannot be read";
        return false;
    }
    if (r < 0) {
        error = path + ": larger than a configuration can be (" + std::to_string(CONFIG_FILE_MAX / 1024) +
                " KiB at most)";
        return false;
    }
    if (!Config_From_Json(text, c, error, warnings)) {
        // Config_From_Json left the key and the reason in error; the path is put in front.
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool Config_Save_Text(const std::string &path, const std::string &text, std::string &error)
{
    std::string why;
    if (!Text_File_Save(path, text, &why)) {
        error = path + ": cannot be written (" + why + "); a file of that name is as it was";
        return false;
    }
    return true;
}

bool Config_Save_File(const std::string &path, const Configuration &c, std::string &error,
                      std::vector<std::string> *warnings)
{
    return Config_Save_Text(path, Config_To_Json(c, warnings), error);
}

std::string Config_To_Text(const Configuration &c)
{
    std::ostringstream s;
    char ident[8];
    // ident in two hex digits after a prefix: 18 prints as 0x12.
    std::snprintf(ident, sizeof ident, "0x%02X", c.ident);
    s << "ident = " << ident << "\n";
    s << "mode = " << c.mode << " (" << mode_words(c.mode) << ")\n";
    // mode is left out of this loop because it was printed above with its words; device_id and the
    // port registers print under their full names, such as tx1.baud.
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &set = kSettings[i];
        if (set.kind == SETTING_REGISTER && std::string(set.name) != "mode")
            s << set.name << " = " << Setting_Value(c, set) << "\n";
    }
    for (int port = 1; port <= 2; ++port) {
        // Rows are listed only for master ports, so a mode outside 0-3 lists none.
        bool master = port == 1 ? Mode_Tx1_Master(c.mode) : Mode_Tx2_Master(c.mode);
        if (!master)
            continue;
        const PortConfig &p = Port_Of(c, port);
        for (int r = 0; r < CONFIG_ROWS; ++r)
            s << "tx" << port << ".commands[" << r + 1 << "] = " << Command_Row_Text(p.commands[(size_t)r]) << "\n";
    }
    return s.str();
}
