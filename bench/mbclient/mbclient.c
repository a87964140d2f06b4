/* A small libmodbus RTU master for the bench: sends the given request frames (hex, without
 * their CRC, one a line) in turn, each waiting for its reply, REPEAT times over.
 *   mbclient DEVICE BAUD FRAMES_FILE [REPEAT]
 * Exits 1 when a request gets no valid reply. */
#include <modbus.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_FRAMES 256

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: mbclient DEVICE BAUD FRAMES_FILE [REPEAT]\n");
        return 2;
    }
    static uint8_t frames[MAX_FRAMES][MODBUS_RTU_MAX_ADU_LENGTH];
    static int lengths[MAX_FRAMES];
    int count = 0;
    FILE *f = fopen(argv[3], "r");
    if (!f) {
        perror(argv[3]);
        return 2;
    }
    char line[2048];
    while (count < MAX_FRAMES && fgets(line, sizeof line, f)) {
        int n = 0;
        for (char *p = strtok(line, " \t\r\n"); p && n < MODBUS_RTU_MAX_ADU_LENGTH; p = strtok(NULL, " \t\r\n"))
            frames[count][n++] = (uint8_t)strtoul(p, NULL, 16);
        if (n >= 2)
            lengths[count++] = n;
    }
    fclose(f);
    const int repeat = argc > 4 ? atoi(argv[4]) : 1;

    modbus_t *ctx = modbus_new_rtu(argv[1], atoi(argv[2]), 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        fprintf(stderr, "mbclient: cannot open %s: %s\n", argv[1], modbus_strerror(errno));
        return 2;
    }
    uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < count; ++i) {
            modbus_set_slave(ctx, frames[i][0]);
            if (modbus_send_raw_request(ctx, frames[i], lengths[i]) < 0
                || modbus_receive_confirmation(ctx, reply) < 0) {
                fprintf(stderr, "mbclient: request %d: %s\n", i + 1, modbus_strerror(errno));
                modbus_close(ctx);
                modbus_free(ctx);
                return 1;
            }
        }
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
