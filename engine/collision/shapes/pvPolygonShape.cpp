#include "collision/shapes/pvPolygonShape.h"

#include <new>

namespace {

// Mean of the vertices and the square of the largest vertex distance from it.
pvVec2 VertexMean(const pvVec2* vs, int32 count, float32* sizeSquared) {
    pvVec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < count; ++i) {
        s += vs[i];
    }
    s *= 1.0f / static_cast<float32>(count);
    float32 size2 = 0.0f;
    for (int32 i = 0; i < count; ++i) {
        size2 = pvMax(size2, pvDistanceSquared(vs[i], s));
    }
    *sizeSquared = size2;
    return s;
}

// A hull counts as flat when its area is lost in the rounding of its own cross products;
// dividing by such an area would give a centroid far outside the shape, or NaN.
bool IsFlat(int32 count, float32 area, float32 sizeSquared) {
    return count < 3 || !(area > pv_epsilon * sizeSquared);
}

}  // namespace

pvPolygonShape::pvPolygonShape() {
    m_type = e_polygon;
    m_radius = pv_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
    for (int32 i = 0; i < pv_maxPolygonVertices; ++i) {
        m_vertices[i].SetZero();
        m_normals[i].SetZero();
    }
}

pvShape* pvPolygonShape::Clone(pvBlockAllocator* allocator) const {
    void* mem = allocator->Allocate(sizeof(pvPolygonShape));
    pvPolygonShape* clone = new (mem) pvPolygonShape;
    *clone = *this;
    return clone;
}

int32 pvPolygonShape::GetChildCount() const {
    return 1;
}

void pvPolygonShape::SetAsBox(float32 hx, float32 hy) {
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void pvPolygonShape::SetAsBox(float32 hx, float32 hy, const pvVec2& center, float32 angle) {
    SetAsBox(hx, hy);
    m_centroid = center;

    pvTransform xf;
    xf.p = center;
    xf.q.Set(angle);

    for (int32 i = 0; i < m_count; ++i) {
        m_vertices[i] = pvMul(xf, m_vertices[i]);
        m_normals[i] = pvMul(xf.q, m_normals[i]);
    }
}

void pvPolygonShape::Set(const pvVec2* points, int32 count) {
    if (count < 3) {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    int32 n = pvMin(count, pv_maxPolygonVertices);

    pvVec2 ps[pv_maxPolygonVertices];
    for (int32 i = 0; i < n; ++i) {
        ps[i] = points[i];
    }

    // Start at the rightmost point; of equal x the lower one, of equal points the first.
    int32 i0 = 0;
    float32 x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i) {
        float32 x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = x;
        }
    }

    // Gift wrapping: from each hull point take the point with every other point on its left.
    int32 hull[pv_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;) {
        if (m == n) {
            // A hull has at most n points; rounding in near-collinear input has sent the walk
            // round a cycle that misses the start point, so there is no usable hull.
            SetAsBox(1.0f, 1.0f);
            return;
        }
        hull[m] = ih;

        int32 ie = 0;
        for (int32 j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }

            pvVec2 r = ps[ie] - ps[hull[m]];
            pvVec2 v = ps[j] - ps[hull[m]];
            float32 c = pvCross(r, v);
            if (c < 0.0f) {
                ie = j;
            }

            // Of collinear points the farthest wins, which drops the intermediate ones.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) {
                ie = j;
            }
        }

        ++m;
        ih = ie;

        if (ie == i0) {
            break;
        }
    }

    m_count = m;
    for (int32 i = 0; i < m; ++i) {
        m_vertices[i] = ps[hull[i]];
    }

    for (int32 i = 0; i < m; ++i) {
        int32 i2 = i + 1 < m ? i + 1 : 0;
        pvVec2 edge = m_vertices[i2] - m_vertices[i];
        m_normals[i] = pvVec2(edge.y, -edge.x);
        m_normals[i].Normalize();
    }

    // Area-weighted centroid of the triangle fan (origin, v[i], v[i+1]).
    pvVec2 c(0.0f, 0.0f);
    float32 area = 0.0f;
    const float32 inv3 = 1.0f / 3.0f;
    for (int32 i = 0; i < m; ++i) {
        pvVec2 p1 = m_vertices[i];
        pvVec2 p2 = i + 1 < m ? m_vertices[i + 1] : m_vertices[0];
        float32 D = pvCross(p1, p2);
        float32 triangleArea = 0.5f * D;
        area += triangleArea;
        c += triangleArea * inv3 * (p1 + p2);
    }

    // A flat hull has no centroid of its own; the vertex mean keeps it finite.
    float32 size2;
    pvVec2 s = VertexMean(m_vertices, m, &size2);
    if (IsFlat(m, pvAbs(area), size2)) {
        m_centroid = s;
    } else {
        m_centroid = (1.0f / area) * c;
    }
}

bool pvPolygonShape::TestPoint(const pvTransform& xf, const pvVec2& p) const {
    pvVec2 pLocal = pvMulT(xf.q, p - xf.p);

    for (int32 i = 0; i < m_count; ++i) {
        float32 dot = pvDot(m_normals[i], pLocal - m_vertices[i]);
        if (dot > 0.0f) {
            return false;
        }
    }

    return true;
}

bool pvPolygonShape::RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                             int32 childIndex) const {
    PV_NOT_USED(childIndex);

    // The ray in the polygon's frame.
    pvVec2 p1 = pvMulT(xf.q, input.p1 - xf.p);
    pvVec2 p2 = pvMulT(xf.q, input.p2 - xf.p);
    pvVec2 d = p2 - p1;

    // Clip the ray parameter range [lower, upper] against every edge's half-plane.
    float32 lower = 0.0f, upper = input.maxFraction;
    int32 index = -1;

    for (int32 i = 0; i < m_count; ++i) {
        // p = p1 + t * d is inside edge i's half-plane when dot(normal, p - v) <= 0.
        float32 numerator = pvDot(m_normals[i], m_vertices[i] - p1);
        float32 denominator = pvDot(m_normals[i], d);

        if (denominator == 0.0f) {
            if (numerator < 0.0f) {
                return false;
            }
        } else {
            if (denominator < 0.0f && numerator < lower * denominator) {
                // The ray enters this half-plane.
                lower = numerator / denominator;
                index = i;
            } else if (denominator > 0.0f && numerator < upper * denominator) {
                // The ray leaves this half-plane.
                upper = numerator / denominator;
            }
        }

        if (upper < lower) {
            return false;
        }
    }

    if (index >= 0) {
        output->fraction = lower;
        output->normal = pvMul(xf.q, m_normals[index]);
        return true;
    }

    return false;
}

void pvPolygonShape::ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const {
    PV_NOT_USED(childIndex);
    pvAssert(m_count > 0);

    pvVec2 lower = pvMul(xf, m_vertices[0]);
    pvVec2 upper = lower;

    for (int32 i = 1; i < m_count; ++i) {
        pvVec2 v = pvMul(xf, m_vertices[i]);
        lower = pvMin(lower, v);
        upper = pvMax(upper, v);
    }

    pvVec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void pvPolygonShape::ComputeMass(pvMassData* massData, float32 density) const {
    // The polygon is split into a fan of triangles about the vertex mean s. For a triangle
    // (s, s + e1, s + e2) the second moment about s is D / 12 * (|e1|^2 + e1.e2 + |e2|^2)
    // per axis, with D = cross(e1, e2) twice its area.
    if (m_count == 0) {
        massData->mass = 0.0f;
        massData->center = m_centroid;
        massData->I = 0.0f;
        return;
    }

    float32 size2;
    pvVec2 s = VertexMean(m_vertices, m_count, &size2);

    pvVec2 center(0.0f, 0.0f);
    float32 area = 0.0f;
    float32 I = 0.0f;
    const float32 k_inv3 = 1.0f / 3.0f;

    for (int32 i = 0; i < m_count; ++i) {
        pvVec2 e1 = m_vertices[i] - s;
        pvVec2 e2 = (i + 1 < m_count ? m_vertices[i + 1] : m_vertices[0]) - s;

        float32 D = pvCross(e1, e2);

        float32 triangleArea = 0.5f * D;
        area += triangleArea;

        center += triangleArea * k_inv3 * (e1 + e2);

        float32 ex1 = e1.x, ey1 = e1.y;
        float32 ex2 = e2.x, ey2 = e2.y;

        float32 intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
        float32 inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;

        I += (0.25f * k_inv3 * D) * (intx2 + inty2);
    }

    if (IsFlat(m_count, area, size2)) {
        massData->mass = 0.0f;
        massData->center = s;
        massData->I = 0.0f;
        return;
    }

    massData->mass = density * area;

    center *= 1.0f / area;
    massData->center = center + s;

    // Inertia about s, moved to the body origin.
    massData->I = density * I;
    massData->I += massData->mass * (pvDot(massData->center, massData->center) - pvDot(center, center));
}

bool pvPolygonShape::Validate() const {
    for (int32 i = 0; i < m_count; ++i) {
        int32 i1 = i;
        int32 i2 = i < m_count - 1 ? i1 + 1 : 0;
        pvVec2 p = m_vertices[i1];
        pvVec2 e = m_vertices[i2] - p;

        for (int32 j = 0; j < m_count; ++j) {
            if (j == i1 || j == i2) {
                continue;
            }

            pvVec2 v = m_vertices[j] - p;
            float32 c = pvCross(e, v);
            if (c < 0.0f) {
                return false;
            }
        }
    }

    return true;
}
