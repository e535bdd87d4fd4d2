#!/usr/bin/python3
"""Reads or writes one unit of a Modbus TCP server on 127.0.0.1 with pymodbus, for the gateway's
tests, and prints what came back: "exception N", or "registers" and the words, then "floats" and
each pair of words as a float32, high word first. Several requests in one run (the interpreter and
pymodbus load once): each on a connection of its own, in order, each answer followed by a line
"--".

usage: pymodbus_client.py PORT UNIT read-input|read-holding|write-register|write-coil ADDRESS COUNT
                          [UNIT WHAT ADDRESS COUNT]...
"""
import struct
import sys

from pymodbus.client import ModbusTcpClient


def ask(port, unit, what, address, count):
    client = ModbusTcpClient("127.0.0.1", port=port, timeout=5, retries=0)
    if not client.connect():
        print("no connection")
        return 2
    try:
        if what == "read-input":
            response = client.read_input_registers(address, count, slave=unit)
        elif what == "read-holding":
            response = client.read_holding_registers(address, count, slave=unit)
        elif what == "write-register":
            response = client.write_register(address, count, slave=unit)
        elif what == "write-coil":
            response = client.write_coil(address, bool(count), slave=unit)
        else:
            print("unknown request " + what)
            return 2
    except Exception as error:  # a broken connection, a time-out
        print("error " + type(error).__name__)
        return 3
    finally:
        client.close()
    if response.isError():
        code = getattr(response, "exception_code", None)
        if code is None:
            print("error " + type(response).__name__)
            return 3
        print("exception %d" % code)
        return 0
    words = getattr(response, "registers", None)
    if words is None:
        print("written")
        return 0
    print("registers " + " ".join(str(word) for word in words))
    floats = [struct.unpack(">f", struct.pack(">HH", words[i], words[i + 1]))[0]
              for i in range(0, len(words) - 1, 2)]
    print("floats " + " ".join(repr(value) for value in floats))
    return 0


def main():
    port, requests = int(sys.argv[1]), sys.argv[2:]
    if not requests or len(requests) % 4 != 0:
        print(__doc__)
        return 2
    worst = 0
    for i in range(0, len(requests), 4):
        unit, what, address, count = requests[i:i + 4]
        worst = max(worst, ask(port, int(unit), what, int(address), int(count)))
        if len(requests) > 4:
            print("--")
    return worst


if __name__ == "__main__":
    sys.exit(main())
