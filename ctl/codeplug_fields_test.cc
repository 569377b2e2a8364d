/*
 * Checks the field list read off the pages, the texts made from stored bytes, and which bytes
 * count as hidden and what they default to. Each test pokes raw bytes into a default archive
 * without redoing its checksum, because these functions read the bytes as they stand. Fields are
 * looked up by key, so a changed page label that alters its key shows up as a failure here.
 */
#include "ctl/codeplug_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> KeysOf(FieldTable table) {
  std::vector<std::string> keys;
  for (const TextField& f : TextFields()) {
    if (f.table == table) keys.push_back(f.key);
  }
  return keys;
}

// A missing key fails the test but still returns a field, since a reference must refer to
// something; checks that follow such a failure say nothing about the field asked for.
const TextField& Field(std::string_view key) {
  for (const TextField& f : TextFields()) {
    if (f.key == key) return f;
  }
  ADD_FAILURE() << "no field " << key;
  return TextFields().front();
}

uint8_t& Byte(ArchiveBytes& a, int block, int byte) {
  return a[kArchiveImageOffset + static_cast<size_t>(block * kBlockSize + byte)];
}

TEST(CodeplugFields, KeysAndLabelsComeFromThePageTables) {
  // Keys of the Global page and the Secure Option page come in one list, in page order, because
  // both pages fill the same table.
  EXPECT_EQ(KeysOf(FieldTable::kGlobal),
            (std::vector<std::string>{"repeater_frequency_range", "modes_enabled", "cloakwire",
                                      "secure_option", "secure_half_full_dplx"}));
  EXPECT_EQ(
      KeysOf(FieldTable::kModeWide),
      (std::vector<std::string>{"ptt_priority", "drop_out_delay", "unit_recirculation_time",
                                "battery_tones", "rx_clear_alert_tones", "tx_clear_alert_tones"}));
  EXPECT_EQ(KeysOf(FieldTable::kMode),
            (std::vector<std::string>{"name", "repeat_enable", "encrypt_hybrid", "encrypt_type",
                                      "repeat_clear_style", "receive_code_style", "code_select",
                                      "hi_lo_rf_power", "freq_xtal_pull"}));
  EXPECT_EQ(Field("repeater_frequency_range").label, "Repeater Frequency Range");
  EXPECT_EQ(Field("modes_enabled").label, "# Modes Enabled");
  EXPECT_EQ(Field("ptt_priority").label, "PTT Priority");
  EXPECT_EQ(Field("rx_clear_alert_tones").label, "RX Clear Alert Tones");
  EXPECT_EQ(Field("name").label, "SuperMode Name");
  EXPECT_EQ(Field("cloakwire").divisor, 4);
  EXPECT_EQ(Field("drop_out_delay").byte, 23);
  EXPECT_EQ(Field("freq_xtal_pull").byte, 15);
}

TEST(CodeplugFields, ChoicesReadAsThePageShowsThemWithoutPadding) {
  EXPECT_EQ(ChoiceText(Field("encrypt_type"), 1), "QZ");
  EXPECT_EQ(ChoiceText(Field("cloakwire"), 1), "Enabled");
  EXPECT_EQ(ChoiceText(Field("ptt_priority"), 3), "Local, Option, Repeat");
  ArchiveBytes a = DefaultArchive();
  Byte(a, 1, 23) = 25;
  // One step is 100 ms. Below a second the text stays in ms, while 25 steps above read as "2.50
  // s".
  Byte(a, 1, 24) = 1;
  Byte(a, 2, 8) = 7;
  EXPECT_EQ(DisplayText(a, Field("drop_out_delay"), 1), "2.50 s");
  EXPECT_EQ(DisplayText(a, Field("unit_recirculation_time"), 1), "100.00 ms");
  EXPECT_EQ(DisplayText(a, Field("repeat_enable"), 2), "byte 07 (no choice)");
  // DisplayText does not look at the mode count; it reads whatever record it is given.
  EXPECT_EQ(DisplayText(a, Field("name"), 12), "\"MODE  12\"");
}

TEST(CodeplugFields, BytesOutsideTheirListAreHidden) {
  ArchiveBytes a = DefaultArchive();
  std::bitset<kBlockSize> shown0 = ShownBytes(a, 0);
  for (int j : {2, 3, 4, 7, 8}) EXPECT_TRUE(shown0.test(static_cast<size_t>(j))) << j;
  // Bytes 0 and 1 are the checksum, which no page shows.
  for (int j : {0, 1, 5, 6, 9, 31}) EXPECT_FALSE(shown0.test(static_cast<size_t>(j))) << j;

  Byte(a, 0, kCloakwireByte) = 2;  // shows as Disabled, but is not 0
  Byte(a, 0, kModeCountByte) = 0;
  Byte(a, 3, 10) = 3;
  Byte(a, 3, 2) = 0x01;  // an unprintable character in the name
  EXPECT_FALSE(ShownBytes(a, 0).test(kCloakwireByte));
  EXPECT_FALSE(ShownBytes(a, 0).test(kModeCountByte));
  std::bitset<kBlockSize> shown3 = ShownBytes(a, 3);
  EXPECT_FALSE(shown3.test(10));
  // The bad character is at byte 2, yet byte 0 is hidden too, as the name is shown whole or not at
  // all.
  EXPECT_FALSE(shown3.test(0));
  // Its neighbour at byte 10 is out of range, but each field is judged by itself.
  EXPECT_TRUE(shown3.test(9));
  EXPECT_FALSE(shown3.test(22)) << "mode-wide bytes show in record 1 only";
  EXPECT_TRUE(ShownBytes(a, 1).test(22));
  EXPECT_TRUE(ShownBytes(a, kFirstUnusedBlock).none());
}

TEST(CodeplugFields, HiddenDefaultsFollowTheChecksumAndTheModeWideCopies) {
  ArchiveBytes a = DefaultArchive();
  Byte(a, 0, kModeCountByte) = 3;
  Byte(a, 1, 25) = 2;
  // Taken after the edits above, so it differs from the checksum still stored in a. HiddenDefault
  // must give this one.
  uint16_t sum = ComputeChecksum(ImageOf(a));
  EXPECT_EQ(HiddenDefault(a, 0, 0), sum >> 8);
  EXPECT_EQ(HiddenDefault(a, 0, 1), sum & 0xFF);
  EXPECT_EQ(HiddenDefault(a, 3, 25), 2) << "records 2 to N copy record 1";
  EXPECT_EQ(HiddenDefault(a, 4, 25), 0) << "records past N are defaults";
  // The last character of the default name "MODE   4".
  EXPECT_EQ(HiddenDefault(a, 4, 7), '4');
}

TEST(CodeplugFields, DefaultArchiveHoldsTheDefaultCodeplugAndDescription) {
  ArchiveBytes a = DefaultArchive();
  // The high byte comes first: 1 x 256 + 183 = 439.
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 183);  // checksum 439
  EXPECT_EQ(DescriptionText(a), "REPEATER");
  // The length byte and the 8 letters.
  EXPECT_EQ(ShownDescriptionBytes(a), 9u);
  // One more than the 79 characters there is room for. The letters are still printable, but the
  // length alone hides the whole description.
  a[kArchiveDescriptionLengthOffset] = 80;
  EXPECT_EQ(DescriptionText(a), std::nullopt);
  EXPECT_EQ(ShownDescriptionBytes(a), 0u);
}

}  // namespace
