// A rendered colour table spreads its 32 steps over ten stops of linear light, the brightest being 16.
const float kTableStops = 10.0014, kTableToe = 64.0;

vec3 ToTableSpace(vec3 color) { return log2(color * kTableToe + 1.0) / kTableStops; }
vec3 FromTableSpace(vec3 place) { return (exp2(place * kTableStops) - 1.0) / kTableToe; }
