// internal: not part of the public API
// The face search of the polygon narrow phase (pvCollidePolygons), open to its tests.
// Two implementations compute the same floats: a scalar one that every build has and,
// where SSE2 is available, one that evaluates four faces at a time. "The same bits" below
// allows one difference: a NaN result may carry another payload, as payloads follow the
// operand order a compiler picks; the narrow phase only compares these values.
#ifndef PV_POLYGON_SEPARATION_H
#define PV_POLYGON_SEPARATION_H

#include "collision/shapes/pvPolygonShape.h"

/// Writes to separations[i], for every face i < poly1->m_count, the separation of poly1's face i
/// from poly2: the distance (m) of poly2's deepest vertex along the face normal, measured from
/// the face; the deepest vertex is the first one of least depth. Entries from m_count on are
/// scratch. Requires m_count > 0 on both polygons. Uses SSE2 where the build has it.
void pvPolygonFaceSeparations(float32 separations[pv_maxPolygonVertices], const pvPolygonShape* poly1,
                              const pvTransform& xf1, const pvPolygonShape* poly2, const pvTransform& xf2);

/// pvPolygonFaceSeparations evaluated one face at a time; gives the same bits.
void pvPolygonFaceSeparationsScalar(float32 separations[pv_maxPolygonVertices], const pvPolygonShape* poly1,
                                    const pvTransform& xf1, const pvPolygonShape* poly2,
                                    const pvTransform& xf2);

/// The face of poly1 that separates most from poly2 (its separation, m; the face in *edgeIndex),
/// found by a hill climb from the face turned most toward poly2's centroid (the first such face)
/// that moves on while the separation strictly grows. When that first face already separates
/// by more than stopAbove it is returned without climbing. Requires m_count > 0 on both polygons.
float32 pvFindMaxSeparation(int32* edgeIndex, const pvPolygonShape* poly1, const pvTransform& xf1,
                            const pvPolygonShape* poly2, const pvTransform& xf2, float32 stopAbove);

/// pvFindMaxSeparation evaluating only the faces the climb visits, one at a time; gives the
/// same face and the same bits.
float32 pvFindMaxSeparationScalar(int32* edgeIndex, const pvPolygonShape* poly1, const pvTransform& xf1,
                                  const pvPolygonShape* poly2, const pvTransform& xf2, float32 stopAbove);

#endif
