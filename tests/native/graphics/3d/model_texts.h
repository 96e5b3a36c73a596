// Small model files of the 3-D tests: a two-joint MD5 mesh of two unit squares (one on each
// joint), a three-frame MD5 clip that moves the second joint, and a textured OBJ square.
#pragma once

#include <string>

namespace test {

// Joint "root" at the origin, joint "arm" at (0, 2, 0); each square's corners are weighted fully
// to its joint and given relative to it (the arm's half a unit off in z, so the two squares do
// not weld).
inline const std::string kTwoJointMesh = R"(MD5Version 10
commandline ""

numJoints 2
numMeshes 1

joints {
	"root"	-1 ( 0 0 0 ) ( 0 0 0 )	// the root
	"arm"	0 ( 0 2 0 ) ( 0 0 0 )
}

mesh {
	shader "skin"

	numverts 8
	vert 0 ( 0 0 ) 0 1
	vert 1 ( 1 0 ) 1 1
	vert 2 ( 1 1 ) 2 1
	vert 3 ( 0 1 ) 3 1
	vert 4 ( 0 0 ) 4 1
	vert 5 ( 1 0 ) 5 1
	vert 6 ( 1 1 ) 6 1
	vert 7 ( 0 1 ) 7 1

	numtris 4
	tri 0 0 2 1
	tri 1 0 3 2
	tri 2 4 6 5
	tri 3 4 7 6

	numweights 8
	weight 0 0 1.0 ( 0 0 0 )
	weight 1 0 1.0 ( 1 0 0 )
	weight 2 0 1.0 ( 1 1 0 )
	weight 3 0 1.0 ( 0 1 0 )
	weight 4 1 1.0 ( 0 0 0.5 )
	weight 5 1 1.0 ( 1 0 0.5 )
	weight 6 1 1.0 ( 1 1 0.5 )
	weight 7 1 1.0 ( 0 1 0.5 )
}
)";

// The arm moves from (0, 2, 0) over (1, 1, 0) to (2, 0, 0); the root stays.
inline const std::string kArmClip = R"(MD5Version 10
commandline ""

numFrames 3
numJoints 2
frameRate 24
numAnimatedComponents 2

hierarchy {
	"root"	-1 0 0
	"arm"	0 3 0
}

bounds {
	( 0 0 0 ) ( 1 1 1 )
	( 0 0 0 ) ( 1 1 1 )
	( 0 0 0 ) ( 1 1 1 )
}

baseframe {
	( 0 0 0 ) ( 0 0 0 )
	( 0 2 0 ) ( 0 0 0 )
}

frame 0 {
	0 2
}

frame 1 {
	1 1
}

frame 2 {
	2 0
}
)";

// A unit square in the file's z-y plane, wound counter-clockwise seen from -x, which the import
// rotation turns to face the viewer; texture coordinates follow z and y.
inline const std::string kSquareObj = R"(# square
o square
v 0 0 0
v 0 0 1
v 0 1 1
v 0 1 0
vt 0 1 0
vt 1 1 0
vt 1 0 0
vt 0 0 0
vn 0 0 1
s off
f 1/1/1 2/2/1 3/3/1
f 1/1/1 3/3/1 4/4/1
)";

} // namespace test
