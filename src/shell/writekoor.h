// The writer of `koordina.new`: the current plan grid and bed levels in the
// five-value node format of `koordina`.
#pragma once

// Writes "i j x y zbed" for i = 1..xnumber (outer), j = 1..ynumber (inner).
// The earlier file is replaced only when the whole write succeeded; a file
// that cannot be written is dropped without a message. Takes the model lock
// itself: the caller must not hold it.
void writekoor();
