/*
 * Holds the event ids as compile-time integers, with no state or behaviour. Numbers run without
 * gaps inside each block, so the next free ones are 13, 20008 and 40002. No id repeats, which lets
 * one switch or one handler table cover all three blocks.
 */
#pragma once
// Numeric ids of game events: user events from 0, room events from 20000, game events
// from 40000.

#include <cstdint>

namespace quill::host {

struct EventDefine {
  static constexpr std::int32_t USER_ON_SOCRE_CHANGE = 0;
  static constexpr std::int32_t USER_ON_PROP_CHANGE = 1;
  static constexpr std::int32_t USER_ON_GUNINDEX_CHANGE = 2;
  static constexpr std::int32_t USER_ON_VIPINFO_CHANGE = 3;
  static constexpr std::int32_t USER_GET_GIFTITEM = 4;
  static constexpr std::int32_t USER_STATUS_CHANGE = 5;
  static constexpr std::int32_t USER_HEAD_CHANGE = 6;
  static constexpr std::int32_t USER_NAME_CHANGE = 7;
  static constexpr std::int32_t USER_WX_HEAD_LOAD = 8;
  static constexpr std::int32_t USER_CLIPBOARD_GETROOMNUM = 9;
  static constexpr std::int32_t USER_LOCATION_UPDATE = 10;
  static constexpr std::int32_t USER_CHANGE_TABLEBG = 11;
  static constexpr std::int32_t USER_CHANGE_SORTTYPE = 12;
  // The block of an id can be told by range: 20003 is at least 20000 and below 40000, so it is a
  // room event. This holds while user ids stay below 20000.
  static constexpr std::int32_t ROOM_USER_ENTER = 20000;
  static constexpr std::int32_t ROOM_USER_QUIT = 20001;
  static constexpr std::int32_t ROOM_TABLE_STATUS = 20002;
  static constexpr std::int32_t ROOM_USER_SCORE_CHANGE = 20003;
  static constexpr std::int32_t ROOM_USER_SIT = 20004;
  static constexpr std::int32_t ROOM_USER_STANDUP = 20005;
  static constexpr std::int32_t ROOM_USER_READY = 20006;
  static constexpr std::int32_t ROOM_USER_PLAYING = 20007;
  static constexpr std::int32_t GAME_START = 40000;
  static constexpr std::int32_t GAME_QUIT = 40001;
};

}  // namespace quill::host
