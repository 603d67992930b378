#!/ usr / bin / env python3
"""Share of a unit light disc hidden by an occluding disc of radius e whose
centre lies m away, by counting points of a fine grid over the light disc
(independent of the closed form the camera uses)."""

N = 1500


def covered(m, e):
    inside = hidden = 0
    for i in range(N):
        x = -1 + (i + 0.5) * 2 / N
        for j in range(N):
            y = -1 + (j + 0.5) * 2 / N
            if x * x + y * y <= 1:
                inside += 1
                if (x - m) ** 2 + y * y <= e * e:
                    hidden += 1
    return hidden / inside


for m, e in [(0, 1), (0, 2), (3, 1), (0, 0.5), (1, 1), (0.5, 0.5), (1.2, 0.7), (10, 10)]:
    print(f"{{{m}f, {e}f, {covered(m, e):.6f}f}}")
