// The configuration file: what is written reads back the same, and a
// damaged file is refused whole with a message that names the problem.
#include "config/config_file.h"
#include "tests/cli/cli_support.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Every value at an edge of its range, and every function code in a row.
Configuration Edges()
{
    // Each port's values alternate between 0 and the 16-bit maximum, and tx2's first field is 7.
    // Their names and order are not spelled out here.
    Configuration c;
    c.ident = 255;
    c.mode = 2;
    c.device_id = 65535;
    c.tx1 = {0, 65535, 0, 65535, {}};
    c.tx2 = {7, 3, 65535, 0, {}};
    const uint8_t functions[] = {0, 3, 4, 5, 6, 16};
    for (int r = 0; r < CONFIG_ROWS; ++r) {
        // Slaves run 0, 6, ... 234 on tx1 and are 255 on every tx2 row. The functions cycle
        // through all six codes, with tx2 offset by three. The address high byte and count low
        // byte carry the row index, so every row differs.
        c.tx1.commands[(size_t)r] = {(uint8_t)(r * 6), functions[r % 6], (uint8_t)r, 0xFF, 0xFF, (uint8_t)r};
        c.tx2.commands[(size_t)r] = {255, functions[(r + 3) % 6], 0, 0, 0, 0};
    }
    return c;
}

class ConfigFile : public ScratchDir {};

TEST_F(ConfigFile, WhatIsWrittenReadsBackTheSame)
{
    // A default-constructed Configuration is included too, so even all-zero values must survive
    // the round trip.
    for (const Configuration &c : {Edges(), Initial_Configuration(), Configuration{}}) {
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(Config_Save_File(path("c.json"), c, error)) << error;
        // A successful save leaves no c.json.tmp beside the file.
        EXPECT_FALSE(File_Exists(path("c.json.tmp")));
        Configuration back;
        // Mode 99 is set beforehand so the comparison proves the load overwrote every field.
        back.mode = 99;
        ASSERT_TRUE(Config_Load_File(path("c.json"), back, error, warnings)) << error;
        EXPECT_EQ(back, c);
        EXPECT_TRUE(warnings.empty());

        // Another JSON writer's spelling of the same file reads the same.
        nlohmann::json j = nlohmann::json::parse(Read_Text_File(path("c.json")));
        EXPECT_EQ(j["format"], "orn-config/1");
        // Each table is written as a JSON array of 40 rows, one element per row.
        EXPECT_EQ(j["tx1"]["commands"].size(), 40u);
        Configuration again;
        // The file is re-serialized by nlohmann::json (compact, with its own key order) and must
        // still read to the same configuration.
        ASSERT_TRUE(Config_From_Json(j.dump(), again, error, warnings)) << error;
        EXPECT_EQ(again, c);
    }
}

TEST_F(ConfigFile, FunctionBytesTheConverterDoesNotKnowAreWrittenAsZeroWithAWarning)
{
    Configuration c = Initial_Configuration();
    // Bytes {1, 7, 0, 1, 0, 2} mean slave 1, function 7, address 1, count 2. Function 7 is not one
    // the file format accepts.
    c.tx2.commands[9] = {1, 7, 0, 1, 0, 2};
    std::vector<std::string> warnings;
    std::string text = Config_To_Json(c, &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    // The warning names the row 1-based (index 9 is commands[10]) and contains the refused value.
    EXPECT_NE(warnings[0].find("tx2.commands[10]"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("7"), std::string::npos) << warnings[0];
    Configuration back;
    std::string error;
    std::vector<std::string> read_warnings;
    ASSERT_TRUE(Config_From_Json(text, back, error, read_warnings)) << error;
    // The row reads back as slave 1, function 0, address 1, count 2. Only the function is zeroed,
    // and the JSON row holds four numbers rather than six bytes.
    EXPECT_EQ(Command_Row_Text(back.tx2.commands[9]), "[1, 0, 1, 2]");
}

TEST_F(ConfigFile, UnknownKeysAreIgnoredWithAWarning)
{
    nlohmann::json j = nlohmann::json::parse(Config_To_Json(Initial_Configuration()));
    j["comment"] = "site 4";
    j["tx1"]["colour"] = 3;
    Configuration back;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Config_From_Json(j.dump(), back, error, warnings)) << error;
    EXPECT_EQ(back, Initial_Configuration());
    // The unknown keys do not change the result. Each one produces a warning with its dotted path,
    // top-level key first, then tx1's.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "comment: unknown key, ignored");
    EXPECT_EQ(warnings[1], "tx1.colour: unknown key, ignored");
}

// A good file spoiled in one place, and what the refusal must name.
struct Damage {
    const char *what;
    // Exactly one of spoil and raw is given. spoil edits a good file's JSON; raw is the whole text
    // used as it stands.
    std::function<void(nlohmann::json &)> spoil;   // on the parsed file
    const char *raw;                               // or the whole text
    const char *named;                             // in the message
};

TEST_F(ConfigFile, DamagedFilesAreRefusedWholeNamingTheProblem)
{
    using J = nlohmann::json;
    // Each `named` string is a fragment that must appear in the error. Most name the key path and
    // use 1-based row numbers, as in tx1.commands[40] for index 39.
    const Damage cases[] = {
        {"not JSON", nullptr, "{\"format\": \"orn-config/1\", ", "not valid JSON"},
        {"not an object", nullptr, "[1, 2, 3]", "not a JSON object"},
        {"empty", nullptr, "", "not valid JSON"},
        {"another format", [](J &j) { j["format"] = "orn-config/2"; }, nullptr, "format"},
        {"format missing", [](J &j) { j.erase("format"); }, nullptr, "format: missing"},
        {"mode missing", [](J &j) { j.erase("mode"); }, nullptr, "mode: missing"},
        {"tx2 missing", [](J &j) { j.erase("tx2"); }, nullptr, "tx2: missing"},
        {"tx1 not an object", [](J &j) { j["tx1"] = 3; }, nullptr, "tx1: not an object"},
        {"baud missing", [](J &j) { j["tx1"].erase("baud"); }, nullptr, "tx1.baud: missing"},
        {"commands missing", [](J &j) { j["tx2"].erase("commands"); }, nullptr, "tx2.commands: missing"},
        {"39 rows", [](J &j) { j["tx1"]["commands"].erase(39); }, nullptr, "tx1.commands: 39 rows, not 40"},
        {"41 rows", [](J &j) { j["tx2"]["commands"].push_back({0, 0, 0, 0}); }, nullptr, "tx2.commands: 41 rows"},
        {"function 7", [](J &j) { j["tx1"]["commands"][4] = {1, 7, 0, 1}; }, nullptr,
         "tx1.commands[5] function: 7 is not 0, 3, 4, 5, 6 or 16"},
        {"slave 256", [](J &j) { j["tx2"]["commands"][0][0] = 256; }, nullptr, "tx2.commands[1] slave: 256"},
        {"address 65536", [](J &j) { j["tx1"]["commands"][39][2] = 65536; }, nullptr,
         "tx1.commands[40] address: 65536 is outside 0-65535"},
        {"negative count", [](J &j) { j["tx1"]["commands"][0][3] = -1; }, nullptr, "tx1.commands[1] count: -1"},
        {"row of three", [](J &j) { j["tx1"]["commands"][2] = {1, 3, 0}; }, nullptr, "tx1.commands[3]: not [slave"},
        {"mode 65536", [](J &j) { j["mode"] = 65536; }, nullptr, "mode: 65536 is outside 0-65535"},
        {"device_id -1", [](J &j) { j["device_id"] = -1; }, nullptr, "device_id: -1 is outside"},
        {"ident 256", [](J &j) { j["ident"] = 256; }, nullptr, "ident: 256 is outside 0-255"},
        {"timeout 70000", [](J &j) { j["tx2"]["timeout"] = 70000; }, nullptr, "tx2.timeout: 70000 is outside"},
        {"interval as text", [](J &j) { j["tx1"]["interval"] = "100"; }, nullptr, "tx1.interval: not a whole number"},
        {"baud 3.5", [](J &j) { j["tx1"]["baud"] = 3.5; }, nullptr, "tx1.baud: not a whole number"},
        {"huge number", [](J &j) { j["tx1"]["format"] = 1e30; }, nullptr, "tx1.format: not a whole number"},
    };
    // Edges() is the starting point, so spoiling one value leaves every other value at a valid
    // edge.
    std::string good = Config_To_Json(Edges());
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        std::string text = d.raw ? d.raw : "";
        if (d.spoil) {
            J j = J::parse(good);
            d.spoil(j);
            // dump(2) writes indented JSON, so refusals are also checked on multi-line text.
            text = j.dump(2);
        }
        // The target starts as the initial configuration. A refusal must leave it unchanged, so
        // nothing partial is taken.
        Configuration c = Initial_Configuration();
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_FALSE(Config_From_Json(text, c, error, warnings));
        EXPECT_NE(error.find(d.named), std::string::npos) << error;
        EXPECT_EQ(c, Initial_Configuration()) << "a refused file changes nothing";

        Write_Text_File(path("bad.json"), text);
        EXPECT_FALSE(Config_Load_File(path("bad.json"), c, error, warnings));
        // Loading from disk must refuse for the same reason. The message must start with the
        // file's path and still contain the fragment.
        EXPECT_EQ(error.find(path("bad.json")), 0u) << "the file is named: " << error;
        EXPECT_NE(error.find(d.named), std::string::npos) << error;
    }
}

TEST_F(ConfigFile, FilesThatAreNoConfigurationAtAllAreRefusedUnread)
{
    {
        std::ofstream big(path("big.json"), std::ios::binary);
        std::string chunk(1 << 16, ' ');
        // 160 chunks of 65,536 blanks make 10,485,760 bytes. This is refused on size alone, before
        // any parse.
        for (int i = 0; i < 160; ++i)   // 10 MiB of blanks
            big << chunk;
    }
    Configuration c = Initial_Configuration();
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(Config_Load_File(path("big.json"), c, error, warnings));
    EXPECT_NE(error.find("larger than a configuration can be"), std::string::npos) << error;
    EXPECT_FALSE(Config_Load_File(path("missing.json"), c, error, warnings));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    // dir_ is the scratch folder itself: a folder is refused as a configuration file.
    EXPECT_FALSE(Config_Load_File(dir_, c, error, warnings)) << "a folder";
    EXPECT_EQ(c, Initial_Configuration());
}

TEST_F(ConfigFile, SavingWhereNoFileCanBeIsRefusedAndLeavesNothing)
{
    std::string error;
    // The parent folders do not exist, so the save must fail with "cannot be written".
    EXPECT_FALSE(Config_Save_File(path("no/such/folder/c.json"), Initial_Configuration(), error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    std::filesystem::create_directory(path("taken"));
    // A folder already sits at the target path. The save must fail, and the temporary name beside
    // it must not be left behind.
    EXPECT_FALSE(Config_Save_File(path("taken"), Initial_Configuration(), error)) << "a folder in the way";
    EXPECT_FALSE(File_Exists(path("taken.tmp")));
}

TEST(ConfigText, ShowsTheModeInWordsAndOnlyTheTablesOfMasterPorts)
{
    Configuration c = Initial_Configuration();
    c.mode = 2;
    std::string text = Config_To_Text(c);
    EXPECT_NE(text.find("mode = 2 (Tx1 slave, Tx2 master)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ident = 0x12\n"), std::string::npos);
    // Table rows are shown as [slave, function, address, count] with a 1-based index, so
    // commands[2] is the second row.
    EXPECT_NE(text.find("tx2.commands[2] = [6, 16, 32, 2]\n"), std::string::npos);
    EXPECT_EQ(text.find("tx1.commands["), std::string::npos);
    // An unknown mode is named as such. No table is shown, since neither port can be known to be a
    // master.
    c.mode = 9;
    text = Config_To_Text(c);
    EXPECT_NE(text.find("mode = 9 (unknown to this program)\n"), std::string::npos);
    EXPECT_EQ(text.find(".commands["), std::string::npos);
}

}  // namespace
