// The protocol screen: the epoch table edited in place.
#pragma once
#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

// Field index after the key that ended field i of a protocol of `size`
// values: Enter and Down +4, Up -4, Home 0, End size - 1, Right +1, Left -1;
// an index below 0 gets size - 2 added, one of size or more size - 2 taken
// off (the rows wrap onto the neighbouring column).
int protocol_field_move(int i, int key, int size);

// Show (key 8) or edit (key 4) protocol field i; moves i and stores the shown
// text back into value. Returns the key that ended the field.
int read_fp3(int& i, float& value, int key);

// The whole screen: shows every field, edits until F10 or Esc.
void read_stim(protocol_vector& stim);

}  // namespace voltage_clamp
