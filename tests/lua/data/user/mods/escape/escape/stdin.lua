return { read = io.read, stdin = io.stdin, input = io.input }
