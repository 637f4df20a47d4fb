/*
 * Keeps the flag word as a plain bit mask: set whole, extended by OR, reduced by AND-NOT.
 */
#include "common/pvDraw.h"

pvDraw::pvDraw() : m_drawFlags(0) {}

void pvDraw::SetFlags(uint32 flags) {
    m_drawFlags = flags;
}

uint32 pvDraw::GetFlags() const {
    return m_drawFlags;
}

void pvDraw::AppendFlags(uint32 flags) {
    m_drawFlags |= flags;
}

void pvDraw::ClearFlags(uint32 flags) {
    m_drawFlags &= ~flags;
}
