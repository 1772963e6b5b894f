/*
 * The fixed tables of bioscli's commands and options. Each command row gives a name, the argument
 * synopsis for help, the least and most arguments it takes, the OptionBit set it accepts, a help
 * line and the function that runs it. Each option row ties an option name and its value
 * placeholder to one bit. A command's options field is an OR of those bits: nvram-dump's kOptForce
 * | kOptMedia | kOptSize is 1 | 2 | 4 = 7. Commands that take no options carry 0.
 */
#include "Commands.h"

namespace bioscli {

const std::vector<CommandSpec>& CommandTable() {
  // A function-local static is built once, on the first call, so every caller shares the same rows
  // and the returned reference stays valid until the program ends. Argument bounds are inclusive:
  // flash-info takes 0 to 2 arguments, and boot-order-set takes TYPE and at least one ENTRY, with
  // kManyArgs as the upper bound. Each dump command requires exactly one FILE argument, which
  // DumpToFile later reads as args[0].
  static const std::vector<CommandSpec> kCommands = {
      {"versions", "", 0, 0, 0, "kelbapi's and keldata's library and driver versions", RunVersions},
      {"functions", "", 0, 0, 0, "the BIOS services present and absent", RunFunctions},
      {"flash-size", "", 0, 0, 0, "size of the BIOS flash image", RunFlashSize},
      {"flash-dump", "FILE", 1, 1, kOptForce, "write the BIOS flash image to FILE", RunFlashDump},
      {"flash-info", "[FIRST SECOND]", 0, 2, 0, "flash information items (parameters for the BIOS, default 0 0)",
       RunFlashInfo},
      {"nvram-size", "", 0, 0, 0, "size of the NVRAM image", RunNvramSize},
      {"nvram-dump", "FILE", 1, 1, kOptForce | kOptMedia | kOptSize,
       "write an NVRAM media image (NVRAM image size unless --size) to FILE", RunNvramDump},
      {"token-info", "TOKEN", 1, 1, 0, "where an NVRAM token lives and what it holds", RunTokenInfo},
      {"token-read", "TOKEN", 1, 1, 0, "the value of an NVRAM token (bytes for a byte string)", RunTokenRead},
      {"token-write", "TOKEN VALUE", 2, 2, 0, "set a bit-array NVRAM token (changes the NVRAM)", RunTokenWrite},
      {"load-defaults", "[PARAMETER]", 0, 1, 0, "load the NVRAM defaults (changes the NVRAM)", RunLoadDefaults},
      {"nve-table", "", 0, 0, kOptSize, "the NVE table (256 bytes unless --size)", RunNveTable},
      {"boot-order", "[TYPE]", 0, 1, 0, "the boot order of TYPE (default 0)", RunBootOrder},
      {"boot-order-set", "TYPE ENTRY...", 2, kManyArgs, 0, "set a boot order; an ENTRY is FIRST:SECOND",
       RunBootOrderSet},
      {"oem-data", "", 0, 0, 0, "the OEM data and its sizes", RunOemData},
      {"txt-status", "", 0, 0, 0, "the TXT state", RunTxtStatus},
      {"power-device", "", 0, 0, 0, "power-off management device information", RunPowerDevice},
      {"power-interval", "[INDEX]", 0, 1, 0, "power-off intervals: INDEX (from 1), else all", RunPowerInterval},
      {"objects", "", 0, 0, 0, "SMBIOS structures and BIOS-area tables by id", RunObjects},
      {"object", "ID", 1, 1, kOptLength, "one object by id or name: header and hex dump", RunObject},
      {"area-dump", "FILE", 1, 1, kOptForce, "write the BIOS area 0xE0000-0xFFFFF to FILE", RunAreaDump},
  };
  return kCommands;
}

const std::vector<OptionSpec>& OptionTable() {
  // Only --media, --size and --length carry a value placeholder; --force has a null value field
  // and takes no value.
  static const std::vector<OptionSpec> kOptions = {
      {"force", nullptr, kOptForce, "replace an existing FILE"},
      {"media", "N", kOptMedia, "the NVRAM media (default 0)"},
      {"size", "BYTES", kOptSize, "bytes to ask the BIOS for"},
      {"length", "BYTES", kOptLength, "bytes of a BIOS-area table to show"},
  };
  return kOptions;
}

}  // namespace bioscli
