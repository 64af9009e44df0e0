/*
 * Gathers compile-time integers in one struct without state or functions; a value is reached as
 * Define::NAME. Some groups are enumerations, where a field holds one value at a time, some are
 * single bits that combine, and the rest are sizes, limits and ids. The same number often recurs
 * in different groups, so a value means something only together with the field it came from.
 * Integer types differ between groups, which matters for sizeof and mixed-sign comparisons.
 */
#pragma once
// The game-server platform's shared numbers: frame markers, lengths, limits, status codes,
// flags, ports, command ids and screen sizes. Names are kept exactly as the platform spells
// them, also where they look misspelt (CP_ERIEND, GENDER_FRMALE, MAX_PROPORTY, ...).

#include <cstdint>

namespace quill::host {

// Static constexpr members are implicitly inline since C++17, so they can be bound to a const
// reference without a definition in a .cpp file.
struct Define {
  // Packet frame markers
  static constexpr std::int32_t BEGINFLAG = 0x55555555;
  // Both markers repeat one byte (0x55 and 0x66), so they read the same in either byte order.
  static constexpr std::int32_t ENDFLAG = 0x66666666;
  // View and log-on behaviour
  static constexpr std::int32_t VIEW_MODE_ALL = 1;
  static constexpr std::int32_t VIEW_MODE_PART = 2;
  static constexpr std::int32_t BEHAVIOR_LOGON_NORMAL = 0;
  // This is bit 12 (4096), while normal is 0: normal is the absence of the bit and cannot be found
  // with a bitwise AND.
  static constexpr std::int32_t BEHAVIOR_LOGON_IMMEDIATELY = 0x1000;
  // Lobby layout
  static constexpr std::int32_t PAGE_ROOM_COUNT = 6;
  static constexpr std::int32_t PAGE_TABLE_COUNT = 9;
  static constexpr std::int32_t FACE_CX = 48;
  static constexpr std::int32_t FACE_CY = 48;
  // Minimum lengths
  static constexpr std::int32_t LEN_LESS_ACCOUNTS = 3;
  static constexpr std::int32_t LEN_LESS_NICKNAME = 3;
  static constexpr std::int32_t LED_LESSPASSWORD = 6;
  // Maxima
  static constexpr std::int32_t MAX_CHAIR = 100;
  static constexpr std::int32_t MAX_TABLE = 512;
  static constexpr std::int32_t MAX_COLUMN = 32;
  static constexpr std::int32_t MAX_ANDROID = 256;
  static constexpr std::int32_t MAX_PROPORTY = 128;
  static constexpr std::int32_t MAX_WHISPER_USER = 16;
  static constexpr std::int32_t MAX_KIND = 128;
  static constexpr std::int32_t MAX_SERVER = 1024;
  static constexpr std::int32_t MAX_CONTENT = 512;
  static constexpr std::int32_t MAX_PATH = 260;
  // Invalid values
  static constexpr std::int32_t INVALID_CHAIR = 65535;
  // A 16-bit field must be read as unsigned before this comparison: 0xFFFF read as a signed 16-bit
  // number is -1, not 65535.
  static constexpr std::int32_t INVALID_TABLE = 65535;
  // Zero is the invalid id here, so a zero-initialised user id is already invalid, while a zeroed
  // chair or table is not.
  static constexpr std::int32_t INVALID_USERID = 0;
  static constexpr std::int32_t INVALID_BYTE = 255;
  static constexpr std::uint32_t INVALID_WORD = 0xFFFF;
  static constexpr std::uint32_t INVALID_DWORD = 0xFFFFFFFF;
  // Revenue
  static constexpr std::int64_t REVENUE_BENCHMARK = 1000;
  // Both revenue values are 64-bit, which widens arithmetic with 32-bit amounts: 3,000,000 * 1000
  // is 3,000,000,000, past the 32-bit maximum of 2,147,483,647.
  static constexpr std::int64_t REVENUE_DENOMINATOR = 1000;
  // Game status
  static constexpr std::int32_t GAME_STATUS_FREE = 0;
  // The numbers do not sort by progress: a test for >= GAME_STATUS_PLAY also takes in waiting
  // (200) and ended (255).
  static constexpr std::int32_t GAME_STATUS_PLAY = 100;
  static constexpr std::int32_t GAME_STATUS_WAIT = 200;
  // Equals INVALID_BYTE, so a status kept in one byte cannot use that value to mean "no status".
  static constexpr std::int32_t GAME_STATUS_ENDED = 255;
  // Chat
  static constexpr std::int32_t LEN_USER_CHAT = 128;
  static constexpr std::int64_t TIME_USER_CHAT = 1;
  static constexpr std::int32_t TRUMPET_MAX_CHAR = 128;
  // Hash table primes
  static constexpr std::int64_t PRIME_TYPE = 11;
  // As a modulus, a prime spreads keys that share a factor: multiples of 10 reach all 53 buckets,
  // but only 5 of 50. Key 1000 lands in bucket 1000 % 53 = 46. The type is signed, so a negative
  // key gives a negative remainder.
  static constexpr std::int64_t PRIME_KIND = 53;
  static constexpr std::int64_t PRIME_NODE = 101;
  static constexpr std::int64_t PRIME_PAGE = 53;
  static constexpr std::int64_t PRIME_SERVER = 1009;
  static constexpr std::int64_t PRIME_SERVER_USER = 503;
  static constexpr std::int64_t PRIME_ANDROID_USER = 503;
  static constexpr std::int64_t PRIME_PLATFORM_USER = 100003;
  // Text field lengths
  static constexpr std::int32_t LEN_MD5 = 33;
  static constexpr std::int32_t LEN_ACCOUNTS = 32;
  static constexpr std::int32_t LEN_PASS_PORT_ID = 19;
  static constexpr std::int32_t LEN_NICENAME = 32;
  static constexpr std::int32_t LEN_NICKNAME = 32;
  // Same value as LEN_MD5: 33 characters hold the 32 hexadecimal digits of an MD5 digest and a
  // terminating zero.
  static constexpr std::int32_t LEN_PASSWORD = 33;
  static constexpr std::int32_t LEN_GROUP_NAME = 64;
  static constexpr std::int32_t LEN_UNDER_WRITE = 32;
  static constexpr std::int32_t LEN_QQ = 16;
  static constexpr std::int32_t LEN_EMAIL = 33;
  static constexpr std::int32_t LEN_USER_NOTE = 256;
  static constexpr std::int32_t LEN_SEAT_PHONE = 33;
  static constexpr std::int32_t LEN_MOBILE_PHONE = 12;
  // Differs from LEN_PASS_PORT_ID only in case, so it is a separate constant: a change to one does
  // not reach the other.
  static constexpr std::int32_t Len_PASS_PORT_ID = 19;
  static constexpr std::int32_t LEN_COMPELLATION = 16;
  static constexpr std::int32_t LEN_DWELLING_PLACE = 128;
  static constexpr std::int32_t LEN_QUESTION = 256;
  static constexpr std::int32_t LEN_ANSWER = 30;
  static constexpr std::int32_t LEN_LUCKY_RESULT = 10;
  static constexpr std::int32_t LEN_MACHINE_ID = 33;
  static constexpr std::int32_t LEN_NETWORK_ID = 13;
  static constexpr std::int32_t LEN_TYPE = 32;
  static constexpr std::int32_t LEN_KIND = 32;
  static constexpr std::int32_t LEN_NODE = 32;
  static constexpr std::int32_t LEN_PAGE = 32;
  static constexpr std::int32_t LEN_SERVER = 32;
  static constexpr std::int32_t LEN_PROCESS = 32;
  // Relations
  static constexpr std::int32_t CP_NORMAL = 0;
  static constexpr std::int32_t CP_ERIEND = 1;
  static constexpr std::int32_t CP_DETEST = 2;
  // Gender
  static constexpr std::int32_t GENDER_FRMALE = 0;
  // Neither value means "unset": a zero-initialised gender field reads as GENDER_FRMALE.
  static constexpr std::int32_t GENDER_MANKIND = 1;
  // Game genre
  static constexpr std::int32_t GAME_GENRE_GOLD = 1;
  static constexpr std::int32_t GAME_GENRE_SCORE = 2;
  // The genres are consecutive numbers, not bits: GOLD | SCORE is also 3, so compare them with ==.
  static constexpr std::int32_t GAME_GENRE_EDUCATE = 3;
  static constexpr std::int32_t GAME_GENREMATCH = 4;
  // Score genre
  static constexpr std::int32_t SCORE_GENRE_NORMAL = 0x100;
  // The score genres are bits 8 and 9, clear of the game genres 1 to 4, so both fit in one value:
  // 0x200 | 2 is 0x202.
  static constexpr std::int32_t SCORE_GENRE_POSITIVE = 0x200;
  // User status
  static constexpr std::int32_t US_NULL = 0;
  static constexpr std::int32_t US_FREE = 1;
  static constexpr std::int32_t US_SIT = 2;
  static constexpr std::int32_t US_READY = 3;
  static constexpr std::int32_t US_LOOKON = 4;
  static constexpr std::int32_t US_PLAYING = 5;
  // Highest of the statuses, so a range test such as >= US_SIT includes offline users as well as
  // seated ones.
  static constexpr std::int32_t US_OFFLINE = 6;
  // Server rule flags
  static constexpr std::int32_t SRL_LOOKON = 1;
  // Each rule is one bit, so a set is built with | and tested with &: 1 | 4 | 512 is 517. Bits 8
  // to 128 have no name here; keep them when changing a received value.
  static constexpr std::int32_t SRL_OFFLINE = 2;
  static constexpr std::int32_t SRL_SAME_IP = 4;
  static constexpr std::int32_t SRL_ROOM_CHAT = 256;
  static constexpr std::int32_t SRL_GAME_CHAT = 512;
  static constexpr std::int32_t SRL_WISPER_CHAT = 1024;
  static constexpr std::int32_t SRL_HIDE_USER_INFO = 2048;
  // User data kinds
  static constexpr std::int32_t UD_NULL = 0;
  static constexpr std::int32_t UD_GAME_ID = 1;
  static constexpr std::int32_t UD_USER_ID = 2;
  static constexpr std::int32_t UD_NICKNAME = 3;
  static constexpr std::int32_t UD_GENDER = 10;
  static constexpr std::int32_t UD_GROUP_NAME = 11;
  // Belongs to the user data kinds despite its US_ prefix; the user statuses end at 6.
  static constexpr std::int32_t US_UNDER_WRITE = 12;
  static constexpr std::int32_t UD_TABLE = 20;
  static constexpr std::int32_t UD_CHAIR = 21;
  static constexpr std::int32_t UD_SCORE = 30;
  static constexpr std::int32_t UD_BANKER = 31;
  static constexpr std::int32_t UD_EXPERIENCE = 32;
  static constexpr std::int32_t UD_LOVELINESS = 33;
  static constexpr std::int32_t UD_WIN_COUNT = 34;
  static constexpr std::int32_t UD_LOSE_COUNT = 35;
  static constexpr std::int32_t UD_DRAW_COUNT = 36;
  static constexpr std::int32_t UD_FLEE_COUNT = 37;
  static constexpr std::int32_t UD_PLAY_COUNT = 38;
  // The rates follow the order of the counts, so a rate's id is its count's id plus 6:
  // UD_WIN_COUNT 34 gives 40 and UD_FLEE_COUNT 37 gives 43. UD_PLAY_COUNT has no rate.
  static constexpr std::int32_t UD_WIN_RATE = 40;
  static constexpr std::int32_t UD_LOSE_RATE = 41;
  static constexpr std::int32_t UD_DRAW_RATE = 42;
  static constexpr std::int32_t UD_FLEE_RATE = 43;
  static constexpr std::int32_t UD_GAME_LEVEL = 44;
  static constexpr std::int32_t UD_NOTE_INFO = 50;
  static constexpr std::int32_t UD_LOOKON_USER = 51;
  static constexpr std::int32_t UD_IMAGE = 100;
  static constexpr std::int32_t UD_FLAG = 101;
  static constexpr std::int32_t UD_STATUS = 102;
  // Database results
  static constexpr std::int32_t DB_ERROR = -1;
  // Test results against these names, not as truth values: DB_ERROR (-1) converts to true and
  // DB_SUCCESS to false.
  static constexpr std::int32_t DB_SUCCESS = 0;
  // Data descriptors
  static constexpr std::int32_t DTP_GR_TABLE_PASSWORD = 1;
  static constexpr std::int32_t DTP_GR_USER_NOTE = 20;
  static constexpr std::int32_t DTP_GR_CUSTOM_FACE = 21;
  // From here on the descriptors are 16-bit: sizeof gives 2, against 4 for the three above, which
  // matters where a size is taken from the constant.
  static constexpr std::uint16_t DTP_GP_MEMBER_INFO = 2;
  static constexpr std::uint16_t DTP_GR_NICK_NAME = 10;
  static constexpr std::uint16_t DTP_GR_GROUP_NAME = 11;
  // 11 and 12 agree with UD_GROUP_NAME and US_UNDER_WRITE, but 10 is UD_GENDER there, so the two
  // numberings are not interchangeable.
  static constexpr std::uint16_t DTP_GR_UNDER_WRITE = 12;
  static constexpr std::uint16_t DTP_GR_USER_QQ = 13;
  // Property issue areas and ids
  static constexpr std::int32_t PT_ISSUE_AREA_WEB = 1;
  static constexpr std::int32_t PT_ISSUE_AREA_GAME = 2;
  // The areas are single bits: web and server together are 1 | 4 = 5.
  static constexpr std::int32_t PT_ISSUE_AREA_SERVER = 4;
  static constexpr std::int32_t PROPERTY_ID_TRUMPET = 19;
  static constexpr std::int32_t PROPERTY_ID_TYPHON = 20;
  // Score change reasons
  static constexpr std::int32_t SCORE_REASON_WRITE = 0;
  static constexpr std::int32_t SCORE_REASON_INSURE = 1;
  static constexpr std::int32_t SCORE_REASON_PROPERTY = 2;
  static constexpr std::int32_t SCORE_REASON_MATCH_FEE = 3;
  static constexpr std::int32_t SCORE_REASON_MATCH_QUIT = 4;
  // Device types
  static constexpr std::int32_t DEVICE_TYPE_ITOUCH = 0x20;
  static constexpr std::int32_t DEVICE_TYPE_IPHONE = 0x40;
  static constexpr std::int32_t DEVICE_TYPE_IPAD = 0x80;
  // 64 is 0x40, the value of DEVICE_TYPE_IPHONE, so the two cannot be told apart, nor both be case
  // labels in one switch.
  static constexpr std::int32_t DEVICE_TYPE_DEFAULT = 64;
  // Versions and kinds
  static constexpr std::int32_t PRODUCT_VER = 6;
  static constexpr std::int32_t VERSION_PLAZA = 1;
  static constexpr std::int32_t LOGON_KIND_ID = 25;
  static constexpr std::int32_t SOCKET_VER = 0x44;
  // Ports
  static constexpr std::uint32_t PORT_AUTO_SELECT = 65535;
  static constexpr std::int32_t PORT_TEMP = 6300;
  static constexpr std::int32_t PORT_LOGON = 8300;
  static constexpr std::int32_t PORT_CENTER = 8310;
  static constexpr std::int32_t PORT_8311 = 8311;
  static constexpr std::int32_t PORT_MANAGER = 8320;
  static constexpr std::int32_t LOGIN_PORT = 11000;
  // Shares its number with LOGIN_PORT but is set separately, so moving one leaves the other where
  // it is.
  static constexpr std::int32_t BANK_PORT = 11000;
  static constexpr std::int32_t MISSION_PORT = 18226;
  static constexpr std::int32_t SPEAKER_PORT = 16049;
  static constexpr std::int32_t OFFSET_SERVER_PORT = 5000;
  // Packet data kinds (flags)
  static constexpr std::int32_t DK_MAPPED = 1;
  static constexpr std::int32_t DK_ENCRYPT = 2;
  // The kinds combine as bits: encrypted and compressed data is 2 | 4 = 6, so test one kind with &
  // rather than ==.
  static constexpr std::int32_t DK_COMPRESS = 4;
  // Kernel commands
  static constexpr std::int32_t MDM_KN_COMMAND = 0;
  static constexpr std::int32_t SUB_KN_DETECT_SOCKET = 1;
  static constexpr std::int32_t SUB_KN_VALIDATE_SOCKET = 2;
  // These six ids count down, the nth being 65535 - n: LAJI4 is 65531. They fit an unsigned 16-bit
  // field but not a signed one, where 65534 reads as -2.
  static constexpr std::int32_t MDM_KN_COMMAND_LAJI = 65534;
  static constexpr std::int32_t MDM_KN_COMMAND_LAJI2 = 65533;
  static constexpr std::int32_t MDM_KN_COMMAND_LAJI3 = 65532;
  static constexpr std::int32_t MDM_KN_COMMAND_LAJI4 = 65531;
  static constexpr std::int32_t MDM_KN_COMMAND_LAJI5 = 65530;
  static constexpr std::int32_t MDM_KN_COMMAND_LAJI6 = 65529;
  // Timer ids
  static constexpr std::int32_t IDI_CHECK_TIMER = 1034;
  static constexpr std::int32_t IDI_MONITOR_REF_TIMER = 1040;
  static constexpr std::int32_t IDI_FLUSHPROGRESS = 1041;
  // Screen sizes (pixels)
  static constexpr std::int32_t INITIAL_WIDTH = 1288;
  static constexpr std::int32_t INITIAL_HIGH = 762;
  static constexpr std::int32_t PHONE_RES_WIDTH = 960;
  // Going from 1288 x 762 to this size scales the width by about 0.75 and the height by 0.84, so a
  // uniform scale must take the smaller to fit both.
  static constexpr std::int32_t PHONE_RES_HIGH = 640;
  static constexpr std::int32_t CLIENT_INITIAL_WIDTH = 1288;
  static constexpr std::int32_t CLIENT_INITIAL_HIGH = 762;
};

}  // namespace quill::host
