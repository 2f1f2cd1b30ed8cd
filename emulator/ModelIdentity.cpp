/*
 * Pairs each model name with the vendor, product and partner byte it reports, and finds a row by
 * name. The table is constant, so the pointers and spans handed out stay valid for the whole run
 * and need no lock. Row positions matter as well as contents: EmulatedModelIndex in
 * ScanCommands.cpp turns a found row's address into a position and looks that up in kRowIndex, a
 * parallel list.
 */
#include "emulator/ModelIdentity.h"

#include <strings.h>

namespace emu {
namespace {

// Kept without padding. This one fills the eight-byte vendor field exactly, so a longer name would
// not fit.
constexpr char kOwn[] = "VELTRANE";
constexpr char kOlderPartner[] = "ZEMRO";
constexpr char kHux[] = "HUX";
constexpr char kUbo[] = "Ubo";

// Two rows share the product of the older partner's third model; the partner byte tells them apart.
constexpr ModelIdentity kIdentities[] = {
    {"NK4777", kOwn, "NK4777", 0},
    {"NK4477", kOwn, "NK4477", 0},
    {"NK9477", kOwn, "NK9477", 0},
    {"WK377", kOlderPartner, "vekDora 377", 0},
    {"WK177", kOlderPartner, "vekDora 177", 0},
    {"WK3777", kOlderPartner, "vekDora Tembro 6", 10},
    {"WK0777", kOlderPartner, "vekDora Tembro 6", 50},
    {"NK6477", kOwn, "NK6477", 0},
    {"WK1777", kOlderPartner, "vekDora Tembro 2", 0},
    {"RK4777", kOwn, "RK4777", 0},
    {"RK4477", kOwn, "RK4477", 0},
    {"RK9777", kOwn, "RK9777", 0},
    {"RK277-73", kOwn, "RK277-73", 0},
    {"RK677-47", kOwn, "RK677-47", 0},
    {"RK277-47", kOwn, "RK277-47", 0},
    {"RK277-73jZ", kOwn, "RK277-73jZ", 0},
    {"RK677-47jZ", kOwn, "RK677-47jZ", 0},
    {"RK277-47jZ", kOwn, "RK277-47jZ", 0},
    {"RK877-44", kOwn, "RK877-44", 0},
    {"RK877-44jZ", kOwn, "RK877-44jZ", 0},
    {"RK877-44GTY", kOwn, "RK877-44GTY", 0},
    {"RK877-44jZ-GTY", kOwn, "RK877-44jZ-GTY", 0},
    {"RK377-44", kOwn, "RK377-44", 0},
    {"RK377-44jZ", kOwn, "RK377-44jZ", 0},
    {"RK377-44GTY", kOwn, "RK377-44GTY", 0},
    {"RK377-44jZ-GTY", kOwn, "RK377-44jZ-GTY", 0},
    {"NK977-44", kOwn, "NK977-44", 0},
    {"NK977-44jZ", kOwn, "NK977-44jZ", 0},
    {"NK977-44GTY", kOwn, "NK977-44GTY", 0},
    {"NK977-44jZ-GTY", kOwn, "NK977-44jZ-GTY", 0},
    {"WL5977Z", kOwn, "WL5977Z", 0},
    {"RK877-73jZ", kOwn, "RK877-73jZ", 0},
    {"RK877-73jZ-GTY", kOwn, "RK877-73jZ-GTY", 0},
    {"NK977-73jZ", kOwn, "NK977-73jZ", 0},
    {"NK977-73jZ-GTY", kOwn, "NK977-73jZ-GTY", 0},
    {"H478KH", kHux, "H478KH", 0},
    {"H478KR", kHux, "H478KR", 0},
    {"KE677", kOwn, "KE677", 0},
    {"KE677-R", kOwn, "KE677-R", 0},
    {"KH977-75", kOwn, "KH977-75", 0},
    {"RKQ677-75", kOwn, "RKQ677-75", 0},
    {"H443", kHux, "H443", 0},
    {"RK847-44jZ", kOwn, "RK847-44jZ", 0},
    {"RK847-44jZ-GTY", kOwn, "RK847-44jZ-GTY", 0},
    {"RK847-73jZ-GTY", kOwn, "RK847-73jZ-GTY", 0},
    {"NK947-44jZ", kOwn, "NK947-44jZ", 0},
    {"NK947-44jZ-GTY", kOwn, "NK947-44jZ-GTY", 0},
    {"NK947-GTY-EK", kOwn, "NK947-GTY-EK", 0},
    {"NK947-GTY-BR-EK", kOwn, "NK947-GTY-BR-EK", 0},
    {"RK347-44jZ", kOwn, "RK347-44jZ", 0},
    {"RK347-44jZ-GTY", kOwn, "RK347-44jZ-GTY", 0},
    {"JK677-74", kUbo, "JK677-74", 0},
    {"KH917-75", kOwn, "KH917-75", 0},
    {"H440KR", kHux, "H440KR", 0},
    {"H492KR", kHux, "H492KR", 0},
    {"RKQ847-75", kOwn, "RKQ847-75", 0},
    {"RKQ867-75", kOwn, "RKQ867-75", 0},
    {"RKQ887-75", kOwn, "RKQ887-75", 0},
    {"JK687-74", kUbo, "JK687-74", 0},
    {"JK688-74", kUbo, "JK688-74", 0},
};

}  // namespace

// A view of the table itself, not a copy. Its 60 rows match the 60 entries of kRowIndex in
// ScanCommands.cpp, so a row added, removed or moved here needs the same change there.
std::span<const ModelIdentity> ModelIdentities() { return kIdentities; }

const ModelIdentity* FindModelIdentity(const std::string& model) {
  for (const ModelIdentity& identity : kIdentities) {
    // The whole name must match, with only case ignored: "rk277-73" finds RK277-73 but not
    // RK277-73jZ.
    if (strcasecmp(identity.model, model.c_str()) == 0) return &identity;
  }
  // An empty name ends here too, since no row has one. EmulatedModelIndex relies on that when it
  // is given a null model, and turns this null into -1.
  return nullptr;
}

}  // namespace emu
