// Creation and release of the model's field arrays.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates every field array whose pointer is null and whose condition holds.
// 0 when all exist, -1 when an allocation failed, 1 when `boogie` cannot be opened.
int kyalloc();
// Releases every array and sets its pointer to null.
void kyfree();
// Releases every array without logging (kyfree's work).
void releaseArrays();
// Sets every field array pointer to null (start-up).
void SetArraysZero();

// Bytes counted by the last kyalloc call (pointers as 4 bytes each, as logged).
extern int64_t kyallocBytes;

// The allocator of the blocks (zero-filled). Replaceable so that a test can
// make an allocation fail.
using BlockAllocator = void* (*)(std::size_t count, std::size_t size);
extern BlockAllocator kyallocBlock;
