# A falling box: create a world, add a ground and a body, step it, print where the box is.
import pivex

world = pivex.World((0.0, -10.0))

ground = world.create_body(position=(0.0, -10.0))
ground.create_fixture(pivex.PolygonShape.box(50.0, 10.0), density=0.0)

box = world.create_body(type=pivex.DYNAMIC, position=(0.0, 4.0))
box.create_fixture(pivex.PolygonShape.box(1.0, 1.0), density=1.0, friction=0.3)

for _ in range(60):
    world.step(1.0 / 60.0, velocity_iterations=8, position_iterations=3)
    x, y = box.position
    print("%4.2f %4.2f %4.2f" % (x, y, box.angle))

states = world.body_states()  # one row per body: x, y, angle, vx, vy, angular velocity
print(states.shape, hex(world.state_hash()))
