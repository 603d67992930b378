return require "cycle.Second"
