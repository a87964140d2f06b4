/* The same read as kvt4410-cli watch sends (both live temperatures, 0x0028 count 2, unit 1),
 * N times back to back over Modbus TCP with libmodbus: connect, N requests, close.
 * Usage: mbtcp_loop HOST PORT N; prints the readings' count on success. */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: mbtcp_loop HOST PORT N\n");
        return 2;
    }
    modbus_t *ctx = modbus_new_tcp(argv[1], atoi(argv[2]));
    if (!ctx || modbus_connect(ctx) != 0) {
        fprintf(stderr, "mbtcp_loop: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_slave(ctx, 1);
    const int n = atoi(argv[3]);
    uint16_t regs[2];
    int ok = 0;
    for (int i = 0; i < n; ++i)
        if (modbus_read_registers(ctx, 0x28, 2, regs) == 2)
            ++ok;
    modbus_close(ctx);
    modbus_free(ctx);
    printf("%d\n", ok);
    return ok == n ? 0 : 1;
}
