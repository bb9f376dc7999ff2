#pragma once
// The device fixture: a small JSON file per simulated relay (sim/devices/*.json).
//
// {
//   "comment": "any text, here and in every object",
//   "identity": ["ZOLT 812 feeder relay", "V6.2.1"],          lines of the "v" answer
//   "line": {"bitRate": 38400, "framing": "8N1" | "7E1",       the relay's serial line
//            "onMismatch": "garbage" | "silence",              its answer at another rate
//            "pace": false,                                    bytes both ways at the line's
//                                                              rate and framing, on TCP too
//            "replyDelayMs": 0},                               the wait before every answer
//   "menu": {"plain": "typed" | "names",                       "g MenuRoot": "type name title"
//                                                              lines, or only "name title"
//            "folders": true,                                  "[3]" adds "F<folder>"; false:
//                                                              it is answered as the bare one
//            "tooOld": 0, "differs": 0},                       faults: so many first answers
//                                                              are "TOO OLD SETTING TOOL", then
//                                                              so many each differ from the last
//   "prompt": "plain" | "checksum" | "unverified",             the prompt's form
//   "maxCommandLength": 255,                                   longer lines are too long
//   "getWithoutIndex": "element0" | "allElements",             what "g name" answers
//   "getWithIndex": "element" | "rest",                        what "g name[i]" answers: element
//                                                              i, or elements i to the last
//   "multiSet": true,                                          takes "sm"
//   "login": true,                                             runs the "login" dialogue
//   "passwordItems": ["pwd"],                                  items a password is set to
//   "levelItem": "AccessLevel",                                the ENUM item of the level
//   "passwords": {"8531": 0, "70826": 3},                      the level choice each grants
//   "spaAddresses": [1],                                       a SPA-bus slave at these addresses
//   "restartMs": 3000,                                         silence of a "reset"
//   "systemErrors": ["..."],                                   what "errors" lists until "cse"
//   "startupLines": ["**  WARM START", "..."],                 what a restart prints, after its
//                                                              silence (default: a warm start)
//   "startupLineMs": 200,                                      the pause before each further
//                                                              start-up line (default 0: at once)
//   "descriptionFiles": {"ICDMasterFile": "<?xml ...",         the files "g <name>" sends
//                        "ExtRefIID": "...",                   (ICD and external references
//                        "EDSFileDNET": "$ EDS ...",           as hex lines with a CRC-32, EDS
//                        "EDSFileETHIP": "..."},               files as text lines with a CRC-16)
//   "events": {"countItem": "EvCount", "textItem": "EvText",   an event queue (type-6 group):
//              "lines": ["2026-03-01 10:00:00.5 E12 Trip"],    the events waiting, oldest first
//              "codes": {"12": {"description": "...",          what "? E12" describes (a code
//                               "label": "..."}},              missing here is illegal)
//              "extraCount": 0,                                fault: the count claims more
//              "silentFetches": [3],                           fault: fetches left unanswered
//              "generator": {"everyMs": 1000, "code": "E1",    a new event so often, from the
//                            "text": "Generated event"}},      queue's first command on
//   "items": [{"name": "Iset", "description": "...", "unit": "A", "label": "I>",
//              "access": "R OpW", "range": "RANGE 0.05 40.00", "length": 3,
//              "values": ["1.00", "2.00", "3.00"],
//              "valuePointer": "...", "dbItemPointer": "..."}],
//   "groups": [{"name": "Prot", "title": "Protection",            the menu, in order
//               "type": 0, "folder": 1, "menu": true,              its menu line's type and
//                                                                  folder (0 to 9); "menu" false:
//                                                                  only described (a group that
//                                                                  another one's info names)
//               "access": "R", "range": "GROUP", "length": 1,      what "? Prot" describes
//               "unit": "", "label": "",
//               "items": ["Iset", "9", "Tset"],                    the items in list order: item
//                                                                  names and marker numbers
//               "info": ["Iset", "777", "x", "9", "Tset"],         the describe's VALUE lines
//                                                                  (default: the items)
//               "infoDiffers": 0,                                  fault: so many describes each
//                                                                  differ from the one before
//               "table": {                                         "g Prot[1]" and "g Prot[2]":
//                 "references": false,                             repeated texts as references
//                 "rangeLineWidth": 200,                           long formats go on RA1 ...
//                 "valuesPerLine": 8,                              more values on VA1 ... or tab
//                 "elementLines": false,                           lines, or each on its own
//                 "jumpAfter": 3,                                  entries after the third are
//                                                                  numbered one too high
//                 "storage": {"Iset": "u16"}}}],                   a storage type for the range
//   "lineCommands": [{"command": "I103Cmd",                    a command item that takes one line
//                     "target": "I103Map",                     of the target at a time
//                     "kind": "mapping" | "units",             (device/SimLineCommand.h)
//                     "refuse": ["ASDU=9"]}],                  fault: lines holding these
//   "recorder": {...}                                          the disturbance recorder and its
//                                                              records (see RecorderFixture.h)
// }
// Only "name" and "values" are required of an item. "length" defaults to the number of values; a
// STRING item has one value and any length, every other item one value per element. An item
// without "range" is described without a RANGE line, one with "range": "" with an empty one.
// Only "name" is required of a group; its items must be items of the relay or marker numbers, and
// an item given a storage type must have that type's range.
// "identity" needs a line; a "levelItem" given must name an ENUM item; passwords are printable
// ASCII words. With "spaAddresses" zolt-relaysim serves the relay as a SPA-bus slave unless its
// --spa names other addresses.

#include "device/SimDevice.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace sim {

// The device described by the JSON text; nothing, with a message in `error`, when it is not a
// valid fixture. `source` names the text in the message.
std::optional<CSimDevice> ParseDeviceFixture(const QByteArray& json, const std::string& source, std::string& error);

// The same for a file.
std::optional<CSimDevice> LoadDeviceFixture(const QString& path, std::string& error);

} // namespace sim
