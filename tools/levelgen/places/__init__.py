"""One module per place: its title, sky and light, ground and scenery (see generate.py)."""
